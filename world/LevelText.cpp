// LevelText: a level file's cells, and its bytes written back with some changed.
#include "world/LevelText.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool LevelCells::operator==(const LevelCells& other) const {
    return std::memcmp(cell, other.cell, sizeof cell) == 0;
}

LevelCells CellsOfLevelText(const std::string& text) {
    LevelCells cells;
    ScanLevelText(text.data(), text.size(),
                  [&](int column, int row, char letter) { cells.Set(column, row, letter); });
    return cells;
}

namespace {

// One line of level text: its characters and the line end after them (none
// for a last line that has no line end).
struct TextLine {
    size_t start;
    size_t length;
    size_t endLength; // 0, 1 (LF or CR) or 2 (CR LF)
};

// The lines of the text as the reader counts them, up to and including row
// 40; rest is where the text after them starts. A text that ends with a line
// end has no last, empty line here.
std::vector<TextLine> LinesOf(const std::string& text, size_t& rest) {
    std::vector<TextLine> lines;
    size_t start = 0;
    size_t at = 0;
    while (at < text.size() && lines.size() < static_cast<size_t>(kLevelRows)) {
        const char c = text[at];
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        const size_t endLength =
            (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        lines.push_back({start, at - start, endLength});
        at += endLength;
        start = at;
    }
    if (lines.size() < static_cast<size_t>(kLevelRows) && start < text.size()) {
        lines.push_back({start, text.size() - start, 0}); // a last line without a line end
        start = text.size();
    }
    rest = start;
    return lines;
}

} // namespace

std::string LineEndOfLevelText(const std::string& text) {
    bool crlf = false, lf = false, cr = false;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            crlf = true;
            ++at;
        } else if (text[at] == '\r') {
            cr = true;
        } else if (text[at] == '\n') {
            lf = true;
        }
    }
    if (lf && !crlf && !cr)
        return "\n";
    if (cr && !crlf && !lf)
        return "\r";
    return "\r\n";
}

std::string WriteLevelCells(const std::string& original, const LevelCells& edited) {
    const LevelCells before = CellsOfLevelText(original);
    if (before == edited)
        return original;

    size_t rest = 0;
    const std::vector<TextLine> lines = LinesOf(original, rest);
    int lastEditedRow = 0;
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column)
            if (edited.At(column, row) != before.At(column, row))
                lastEditedRow = row;
    const int rowCount = std::max(static_cast<int>(lines.size()), lastEditedRow);
    const std::string lineEnd = LineEndOfLevelText(original);
    // Whether the text's last line ends with a line end: the rewritten text's
    // last line does the same.
    const bool endsWithLineEnd = lines.empty() || lines.back().endLength > 0;

    std::string out;
    out.reserve(original.size() + static_cast<size_t>(kLevelRows) * (kLevelColumns + 2));
    for (int row = 1; row <= rowCount; ++row) {
        const bool existing = row <= static_cast<int>(lines.size());
        std::string content;
        std::string end;
        if (existing) {
            const TextLine& line = lines[static_cast<size_t>(row) - 1];
            content = original.substr(line.start, line.length);
            end = original.substr(line.start + line.length, line.endLength);
        } else {
            content.assign(kLevelColumns, kEmptyCell);
        }
        for (int column = 1; column <= kLevelColumns; ++column) {
            const char now = edited.At(column, row);
            if (now == before.At(column, row))
                continue;
            const size_t at = static_cast<size_t>(column) - 1;
            if (content.size() <= at)
                content.resize(at + 1, kEmptyCell);
            content[at] = now == kNoCell ? kEmptyCell : now;
        }
        // Lines that now have a line after them need a line end.
        if (end.empty() && (row < rowCount || endsWithLineEnd))
            end = lineEnd;
        out += content;
        out += end;
    }
    out.append(original, rest, std::string::npos);
    return out;
}
