// LevelCheck: what is wrong with a pair of level files, for level authors.
#include "world/LevelCheck.h"

#include "platform/Files.h"
#include "world/DataFiles.h"
#include "world/Viewer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

// ---- Letters ---------------------------------------------------------------

const char* LetterMeaning(LevelFileKind kind, char letter) {
    // Callers take nullptr as "no such letter in this file": CheckLevelFile relies on it to tell a
    // known letter from a stray one, and ReachabilityFindings to fall back to a general wording.
    const Piece* piece = PieceOf(kind, letter);
    return piece == nullptr ? nullptr : piece->meaning;
}

// Serves the messages and also the lookup in LettersManPage, which compares this name with
// DataFileName's. The two spellings must stay the same, or the man page loses its sentence on what
// the file holds.
static const char* FileName(LevelFileKind kind) {
    return kind == LevelFileKind::One ? "Level.dat" : "Level2.dat";
}

static LevelFileKind OtherFile(LevelFileKind kind) {
    return kind == LevelFileKind::One ? LevelFileKind::Two : LevelFileKind::One;
}

std::string PieceTableMarkdown() {
    // Starts as a std::string so that the + chains below join text; the single-character letter is
    // then appended as a character, not added to a pointer as a number.
    std::string table = "| File | Letter | Piece | Stops the player | On the minimap | Edit key |\n"
                        "|---|---|---|---|---|---|\n";
    for (const Piece& piece : kPieces)
        table += std::string("| `") + FileName(piece.file) + "` | `" + piece.letter + "` | " +
                 piece.meaning + " | " + (piece.stopsWalking ? "yes" : "no") + " | " +
                 (piece.onMinimap ? "yes" : "no") + " | " + piece.editKey + " |\n";
    return table;
}

std::string PiecesManPageRow() {
    std::string keys = "1";
    // Key 1 is already in the text, so the count starts at 2 and each key brings its own leading
    // space: with a most of 3 the result is "1 2 3".
    for (int key = 2; key <= kMostPiecesPerFile; ++key)
        keys += " " + std::to_string(key);
    // Lists names in table order, with a comma before all but the first. The names line up with
    // the keys printed beside them only while the pieces of a file stand in kPieces in edit-key
    // order.
    const auto names = [](LevelFileKind kind) {
        std::string list;
        for (const Piece& piece : kPieces)
            if (piece.file == kind)
                list += std::string(list.empty() ? "" : ", ") + piece.name;
        return list;
    };
    // The tab parts the two tbl columns. T{ has to end its line and T} has to begin one, which is
    // why the newlines sit where they do; between them the text may wrap within its column.
    return keys + "\tT{\nchoose the piece: on the ground storey " + names(LevelFileKind::One) +
           "; above, " + names(LevelFileKind::Two) + "\nT}\n";
}

std::string LettersManPage() {
    std::string text;
    for (LevelFileKind kind : {LevelFileKind::One, LevelFileKind::Two}) {
        text += std::string(".PP\n.I ") + FileName(kind) + "\n";
        // Finds the data file entry by its name to borrow its description. With no matching entry
        // the paragraph is just the file name, followed by the letters.
        for (const DataFile& file : kDataFiles)
            if (file.kind == DataKind::Level && std::string(DataFileName(file)) == FileName(kind))
                text += std::string("is ") + file.what + ":\n";
        // In roff the line after .TP is the tag and the line after that its description, so the
        // newline between letter and meaning must stay.
        for (const Piece& piece : kPieces)
            if (piece.file == kind)
                text += std::string(".TP 4\n.B ") + piece.letter + "\n" + piece.meaning +
                        (piece.stopsWalking ? ": stops the player" : ": does not stop the player") +
                        (piece.onMinimap ? ", on the minimap" : "") + "\n";
    }
    return text;
}

static std::string LetterList(LevelFileKind kind) {
    std::string list;
    for (const Piece& piece : kPieces)
        if (piece.file == kind)
            list += std::string(list.empty() ? "" : " ") + piece.letter;
    return list;
}

// 'x' for a printable character, byte 0x07 for anything else.
static std::string ShowCharacter(char c) {
    // Plain char may be signed. Without the cast, byte 0xE9 would be negative, and %02X would
    // print it widened to FFFFFFE9 instead of E9.
    unsigned char byte = static_cast<unsigned char>(c);
    // The range starts above the space, 0x20, so a space or a control character is shown by its
    // number rather than as an invisible mark between quotes.
    if (byte >= 0x21 && byte < 0x7F)
        return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    return text;
}

// ---- One file --------------------------------------------------------------

// How one line of a level file ends.
enum class LineEnd { CrLf, Lf, Cr, None }; // None: the last line, with no end

// Tells line(row, length, end) about every line of a level file, also past
// row 40: length in characters without the line end. Lines end as the game's
// grid reader ends them (CR LF, LF or a lone CR), so rows agree with its
// cells. Returns true when the file went on past kLevelByteLimit. Throws
// LevelFileError.
static bool
ReadLevelLines(const std::string& path,
               const std::function<void(long long row, long long length, LineEnd end)>& line) {
    long long row = 1;
    long long length = 0;
    // Declared outside the callback, like row and length, because a line, or the CR and LF of one
    // line end, may be split between two pieces.
    bool lastWasCR = false; // a CR is told once the next character shows whether LF follows
    const bool longer = ReadLevelFileInPieces(path, [&](const char* text, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const char c = text[i];
            // Settles the held CR before looking at the character itself. An LF belongs to that CR
            // and is used up here; anything else already belongs to the next line and goes on to
            // the tests below. So "a\r\rb" gives row 1 of length 1, row 2 of length 0, then row 3.
            if (lastWasCR) {
                line(row++, length, c == '\n' ? LineEnd::CrLf : LineEnd::Cr);
                length = 0;
                lastWasCR = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r') {
                lastWasCR = true;
            } else if (c == '\n') {
                line(row++, length, LineEnd::Lf);
                length = 0;
            } else {
                ++length;
            }
        }
        return true;
    });
    // Tells what is still held when the text runs out: a final CR that nothing followed, or
    // characters without a line end. A text that finishes with a line end adds no empty row, so
    // "ab\n" is one line, not two.
    if (lastWasCR)
        line(row, length, LineEnd::Cr);
    else if (length > 0)
        line(row, length, LineEnd::None);
    return longer;
}

static const char* EndName(LineEnd end) {
    // Has no default, so a compiler that checks enum switches can point out a newly added LineEnd.
    // None leaves the switch for the return below.
    switch (end) {
    case LineEnd::CrLf:
        return "CR LF";
    case LineEnd::Lf:
        return "LF";
    case LineEnd::Cr:
        return "CR";
    case LineEnd::None:
        break;
    }
    return "nothing";
}

static std::string Range(const char* what, long long first, long long last) {
    // Adds the plural "s" itself, so callers pass the singular: ("row", 40, 40) gives "row 40" and
    // ("row", 38, 40) gives "rows 38 to 40". The callers choose "is" or "are" by the same
    // comparison.
    if (first == last)
        return std::string(what) + " " + std::to_string(first);
    return std::string(what) + "s " + std::to_string(first) + " to " + std::to_string(last);
}

LevelGridText CheckLevelFile(const std::string& path, LevelFileKind kind) {
    LevelGridText grid;
    // A reference into the result: what the two lambdas push here is returned with the grid.
    std::vector<LevelFinding>& out = grid.findings;
    long long lines = 0;
    long long lastFilledRow = 0; // the last line that has a character
    LineEnd firstEnd = LineEnd::None;
    long long firstEndRow = 0;
    long long otherEnds = 0;
    LevelFinding mixed{FindingKind::MixedLineEnds, 0, 0, ""};

    auto onLine = [&](long long row, long long length, LineEnd end) {
        // Rows arrive in rising order, so the last one told is also the number of lines.
        lines = row;
        if (length > 0)
            lastFilledRow = row;
        // Length 39 gives "column 40 is empty", length 0 "columns 1 to 40 are empty". The column
        // told is the first missing one. Rows past the grid are left out, since LineCount covers
        // them. The texts spell out 40, so they hold only while the constants are 40.
        if (row <= kLevelRows && length < kLevelColumns)
            out.push_back({FindingKind::ShortLine, row, length + 1,
                           "line has " + std::to_string(length) +
                               " characters, 40 expected: " + Range("column", length + 1, 40) +
                               (length + 1 == 40 ? " is" : " are") + " empty"});
        if (row <= kLevelRows && length > kLevelColumns)
            out.push_back({FindingKind::LongLine, row, kLevelColumns + 1,
                           "line has " + std::to_string(length) +
                               " characters, 40 expected: " + Range("column", 41, length) +
                               (length == 41 ? " is" : " are") + " ignored"});
        // None must not get past here: firstEnd uses it to mean that no line end has been seen
        // yet.
        if (end == LineEnd::None)
            return;
        // The first line end sets the standard for the file. Later ones that differ are counted,
        // and the first of them fixes the place and text. The increment stands after the &&, so
        // matching ends do not count.
        if (firstEnd == LineEnd::None) {
            firstEnd = end;
            firstEndRow = row;
        } else if (end != firstEnd && otherEnds++ == 0) {
            mixed.row = row;
            mixed.column = length + 1;
            mixed.text = std::string("line ends with ") + EndName(end) + ", but row " +
                         std::to_string(firstEndRow) + " ends with " + EndName(firstEnd);
        }
    };
    auto onCell = [&](int column, int row, char c) {
        // Cells the reader does not tell about keep the '\0' they were initialised with.
        grid.cells[row - 1][column - 1] = c;
        if (c == '.' || c == ' ' || LetterMeaning(kind, c) != nullptr)
            return;
        // Reached only for a letter unknown in this file. Looking it up in the other file lets the
        // author see that a piece was put in the wrong level, not just mistyped.
        if (const char* other = LetterMeaning(OtherFile(kind), c))
            out.push_back({FindingKind::OtherFileLetter, row, column,
                           ShowCharacter(c) + " is a " + other + " of " +
                               FileName(OtherFile(kind)) + "; in " + FileName(kind) +
                               " it is an empty cell"});
        else
            out.push_back({FindingKind::UnknownCharacter, row, column,
                           ShowCharacter(c) + " means nothing in " + FileName(kind) +
                               " (its letters are " + LetterList(kind) +
                               ", '.' is open ground); it is an empty cell"});
    };
    // The file is read twice, first for cells and then for lines, so findings come out as letters,
    // then line lengths, then those about the file, not sorted by row.
    ReadLevelGrid(path, onCell); // the cells exactly as the game reads them
    const bool longer = ReadLevelLines(path, onLine);

    // With 39 lines this tells row 40; with none, lines + 1 is 1 and the text says that rows 1 to
    // 40 are empty.
    if (lines < kLevelRows)
        out.push_back({FindingKind::LineCount, lines + 1, 0,
                       (lines == 0 ? std::string("file is empty")
                                   : "file has " + std::to_string(lines) + " lines") +
                           ", 40 expected: " + Range("row", lines + 1, 40) +
                           (lines + 1 == 40 ? " is" : " are") + " empty"});
    // Empty lines after row 40 (a last blank line) change nothing and are let be.
    if (lastFilledRow > kLevelRows)
        out.push_back({FindingKind::LineCount, kLevelRows + 1, 0,
                       "file has " + std::string(longer ? "at least " : "") +
                           std::to_string(lines) +
                           " lines, 40 expected: " + Range("row", 41, lastFilledRow) +
                           (lastFilledRow == 41 ? " is" : " are") + " ignored"});
    // Row 0 makes FindingLine print the path without a place.
    if (longer)
        out.push_back({FindingKind::TooLong, 0, 0,
                       "file is longer than " + std::to_string(kLevelByteLimit) +
                           " bytes (1 MiB): the rest is not read, by the game either"});
    // Held back until now because the count of differing lines is known only after the last line.
    // One LF among 40 lines, the rest CR LF from row 1 on, adds "(1 of 40 lines end otherwise)".
    if (otherEnds > 0) {
        mixed.text += " (" + std::to_string(otherEnds) + " of " + std::to_string(lines) +
                      " lines end otherwise)";
        out.push_back(mixed);
    }
    return grid;
}

// ---- Reachability ----------------------------------------------------------

// True when the game's collision test stops an eye standing at world (x, z).
static bool EyeBlockedAt(float x, float z) {
    // The viewer's position is the world position negated. This overwrites it and does not put it
    // back, so the caller must save and restore it.
    PosX = -x;
    PosZ = -z;
    return HitsObstacle(kHereNotAStep);
}

Reachability FindReachableCells(const std::string& levelOnePath) {
    // Must come before the first EyeBlockedAt, which tests against the lists this builds. If it
    // throws, the viewer has not been moved yet.
    ReadLevelOne(levelOnePath);
    Reachability reach;
    const float savedX = PosX, savedZ = PosZ;
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column)
            reach.open[row - 1][column - 1] = !EyeBlockedAt(CellX(column), CellZ(row));
    // A blocked start skips the fill and leaves reachable false throughout; ReachabilityFindings
    // has to handle that case first.
    reach.startBlocked = !reach.open[kStartRow - 1][kStartColumn - 1];
    if (!reach.startBlocked) {
        // Flood fill over edges whose midpoint the eye may stand on.
        struct Cell {
            int column, row;
        };
        std::vector<Cell> pending{{kStartColumn, kStartRow}};
        reach.reachable[kStartRow - 1][kStartColumn - 1] = true;
        while (!pending.empty()) {
            // A copy, not a reference, because pop_back destroys the element.
            Cell here = pending.back();
            pending.pop_back();
            const Cell next[] = {{here.column - 1, here.row},
                                 {here.column + 1, here.row},
                                 {here.column, here.row - 1},
                                 {here.column, here.row + 1}};
            for (const Cell& there : next) {
                // Comes before the arrays are indexed: a neighbour of an outer cell can have row
                // or column 0 or one past the last.
                if (there.column < 1 || there.column > kLevelColumns || there.row < 1 ||
                    there.row > kLevelRows)
                    continue;
                // A reference into the result, so setting seen below marks the cell as reachable.
                // Marking on push keeps a cell from being queued again by another neighbour.
                bool& seen = reach.reachable[there.row - 1][there.column - 1];
                if (seen || !reach.open[there.row - 1][there.column - 1])
                    continue;
                float midX = (CellX(here.column) + CellX(there.column)) / 2.0f;
                float midZ = (CellZ(here.row) + CellZ(there.row)) / 2.0f;
                // Leaves the cell unmarked, so it can still be reached across another of its
                // edges.
                if (EyeBlockedAt(midX, midZ))
                    continue;
                seen = true;
                pending.push_back(there);
            }
        }
    }
    PosX = savedX;
    PosZ = savedZ;
    return reach;
}

std::vector<LevelFinding> ReachabilityFindings(const Reachability& reach,
                                               const LevelGridText& levelOne) {
    std::vector<LevelFinding> out;
    if (reach.startBlocked) {
        // Expects levelOne to come from the same file as reach; the letter is only for the
        // message, while the verdict comes from the collision test.
        char c = levelOne.cells[kStartRow - 1][kStartColumn - 1];
        const char* meaning = LetterMeaning(LevelFileKind::One, c);
        out.push_back({FindingKind::StartBlocked, kStartRow, kStartColumn,
                       "the start cell holds " + ShowCharacter(c) + ", a " +
                           (meaning ? meaning : "blocking cell") +
                           ": the player starts inside it and can walk nowhere"});
        // Stops here because nothing was marked reachable, and the scan below would report all
        // open ground as cut off.
        return out;
    }
    // Each region of unreachable open cells once, at its first cell in reading order.
    bool told[kLevelRows][kLevelColumns] = {};
    for (int row = 1; row <= kLevelRows; ++row) {
        for (int column = 1; column <= kLevelColumns; ++column) {
            if (!reach.open[row - 1][column - 1] || reach.reachable[row - 1][column - 1] ||
                told[row - 1][column - 1])
                continue;
            // The box starts as the first cell and grows with the fill. Cells at row 2 column 5
            // and row 3 columns 4 and 5 are found at row 2, column 5, and told as "3 open cells
            // (rows 2 to 3, columns 4 to 5)".
            int cells = 0, top = row, bottom = row, left = column, right = column;
            std::vector<std::pair<int, int>> pending{{column, row}};
            // Marked before the fill begins, or a neighbour would queue this cell again and it
            // would be counted twice.
            told[row - 1][column - 1] = true;
            while (!pending.empty()) {
                auto [c, r] = pending.back();
                pending.pop_back();
                ++cells;
                top = std::min(top, r), bottom = std::max(bottom, r);
                left = std::min(left, c), right = std::max(right, c);
                const std::pair<int, int> next[] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
                for (auto [nc, nr] : next) {
                    // Joins open cells across shared edges without testing midpoints again. The
                    // bounds come first, as the array lookups after them depend on it.
                    if (nc < 1 || nc > kLevelColumns || nr < 1 || nr > kLevelRows ||
                        told[nr - 1][nc - 1] || !reach.open[nr - 1][nc - 1])
                        continue;
                    told[nr - 1][nc - 1] = true;
                    pending.push_back({nc, nr});
                }
            }
            out.push_back(
                {FindingKind::Unreachable, row, column,
                 (cells == 1 ? std::string("1 open cell") : std::to_string(cells) + " open cells") +
                     " (" + Range("row", top, bottom) + ", " + Range("column", left, right) +
                     ") cannot be reached from the start"});
        }
    }
    return out;
}

std::string FindingLine(const std::string& path, const LevelFinding& finding) {
    std::string place = EscapeForMessage(path);
    // Row 12 with column 0 gives "PATH:12: text". A column without a row is not printed, since it
    // would read as a row number.
    if (finding.row > 0)
        place += ":" + std::to_string(finding.row);
    if (finding.row > 0 && finding.column > 0)
        place += ":" + std::to_string(finding.column);
    return place + ": " + finding.text;
}
