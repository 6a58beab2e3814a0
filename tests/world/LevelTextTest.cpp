// Level text written back with edited cells: an unedited file keeps every
// byte; an edited one changes exactly the edited cells and keeps its line
// ends, its long lines, its lines past row 40 and its odd characters.
#include "offscreen/DataFolders.h"
#include "world/LevelText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// resize both pads and cuts: a start shorter than a full line is filled up on the right, and a
// longer one would lose its tail. Row("RB") is RB followed by 38 dots, with no line end, so each
// caller adds the one it wants to test.
std::string Row(const std::string& start, char fill = '.') {
    std::string row = start;
    row.resize(kLevelColumns, fill);
    return row;
}

std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int n = 0; n < times; ++n)
        text += line;
    return text;
}

// Binary mode matters because a text-mode read may turn CR LF into LF on some platforms, and the
// byte comparisons below would then no longer be about the file's real line ends. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Named {
    const char* name;
    std::string text;
};

// The odd-characters entry passes its length, 15, because it holds a NUL byte: built from the bare
// literal, the string would stop after the 7 bytes before it. Change the length together with the
// literal.
std::vector<Named> UneditedFiles() {
    const std::string dots = Row("");
    return {
        {"CR LF, 40 full lines", Repeat(dots + "\r\n", 40)},
        {"LF", Repeat(Row("RB") + "\n", 40)},
        {"lone CR", Repeat(Row("I") + "\r", 40)},
        {"mixed", Repeat(dots + "\r\n", 10) + Repeat(dots + "\n", 10) + Repeat(dots + "\r", 5)},
        {"short lines and file", "R\r\n..B\r\n\r\nP"},
        {"no line end at the end", Repeat(dots + "\n", 39) + dots},
        {"empty", ""},
        {"long lines", Repeat(dots + "RRRRRRRRRRRR\r\n", 40)},
        {"lines past row 40", Repeat(dots + "\r\n", 45) + "trailing text without end"},
        {"odd characters",
         std::string("\xc3\xa9t\xc3\xa9\tR\x00\xff z 9 #", 15) + "\r\n" + "\x1b[0m\r\n"},
        {"blank lines at the end", Repeat(dots + "\r\n", 40) + "\r\n\r\n"},
    };
}

TEST(LevelText, AnUneditedFileComesBackByteForByte) {
    std::vector<Named> files = UneditedFiles();
    for (const char* shipped : {"/Level.dat", "/Level2.dat"})
        files.push_back({shipped, ReadAll(ShippedDataDir() + shipped)});
    for (const Named& file : files) {
        // The cells come from the same text they are written back to, so no cell differs and
        // nothing may be padded or added, even where a line or the whole file is short.
        const LevelCells cells = CellsOfLevelText(file.text);
        EXPECT_EQ(WriteLevelCells(file.text, cells), file.text) << file.name;
    }
}

// Blank lines count as well: three bare LFs make an LF file. One line end of another kind is
// enough to make the text mixed.
TEST(LevelText, LineEndsAreTheFilesOwnOrCrLfWhenMixedOrNone) {
    const struct {
        const char* text;
        const char* end;
    } cases[] = {
        {"a\r\nb\r\n", "\r\n"}, {"a\nb\n", "\n"},   {"a\rb\r", "\r"},
        {"a\r\nb\n", "\r\n"},   {"a\nb\r", "\r\n"}, {"abc", "\r\n"},
        {"", "\r\n"},           {"\n\n\n", "\n"},   {"\r\r\n", "\r\n"}, // a lone CR, then CR LF
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineEndOfLevelText(c.text), c.end) << c.text;
}

// Column comes first and both count from 1, so {40, 3, 'B'} is the last cell of the third row.
struct Edit {
    int column, row;
    char letter;
};

TEST(LevelText, OnlyTheEditedCellsChange) {
    const std::string dots = Row("");
    // Existing lines and added rows are filled differently. B at column 4 of the line "R" gives
    // "R..B", padded no further than the cell, while B in row 3 of a one-line file adds rows 2 and
    // 3 at full width.
    const struct {
        const char* name;
        std::string original;
        std::vector<Edit> edits;
        std::string expected;
    } cases[] = {
        {"CR LF",
         Repeat(dots + "\r\n", 3),
         {{2, 1, 'R'}, {40, 3, 'B'}},
         Row(".R") + "\r\n" + dots + "\r\n" + std::string(39, '.') + "B\r\n"},
        {"LF stays LF", Repeat(dots + "\n", 2), {{1, 2, 'I'}}, dots + "\n" + Row("I") + "\n"},
        {"lone CR stays", Repeat(dots + "\r", 2), {{1, 1, 'P'}}, Row("P") + "\r" + dots + "\r"},
        {"cleared cell", "RRR\r\n", {{2, 1, '.'}}, "R.R\r\n"},
        {"kNoCell is written as empty", "RRR\r\n", {{3, 1, kNoCell}}, "RR.\r\n"},
        {"mixed ends kept; an added row ends CR LF",
         "a\r\nb\nc\r",
         {{1, 2, 'R'}, {1, 4, 'T'}},
         "a\r\nR\nc\r" + Row("T") + "\r\n"},
        {"short line padded up to the cell only", "R\r\n", {{4, 1, 'B'}}, "R..B\r\n"},
        {"short file: rows added", "R\n", {{2, 3, 'B'}}, "R\n" + dots + "\n" + Row(".B") + "\n"},
        {"no line end at the end: still none", "R\nB", {{1, 3, 'Z'}}, "R\nB\n" + Row("Z")},
        {"no line end, last line edited", "R\nB", {{3, 2, 'Z'}}, "R\nB.Z"},
        {"empty file", "", {{1, 1, 'R'}}, Row("R") + "\r\n"},
        {"long line keeps what is past column 40",
         dots + "tail\r\n",
         {{40, 1, 'R'}},
         std::string(39, '.') + "Rtail\r\n"},
        {"lines past row 40 kept",
         Repeat(dots + "\r\n", 40) + "xx\r\nyy",
         {{1, 40, 'R'}},
         Repeat(dots + "\r\n", 39) + Row("R") + "\r\n" + "xx\r\nyy"},
        {"odd characters around the cell kept",
         "\xc3\xa9.\t\r\n",
         {{3, 1, 'R'}},
         "\xc3\xa9R\t\r\n"},
        {"a NUL cell can be edited", std::string("R\0R\r\n", 5), {{2, 1, 'B'}}, "RBR\r\n"},
        {"back to the original: the same bytes", "R\n", {{1, 1, 'B'}, {1, 1, 'R'}}, "R\n"},
    };
    for (const auto& c : cases) {
        LevelCells cells = CellsOfLevelText(c.original);
        // Edits apply in order and the last one on a cell wins. B and then R on a cell that held R
        // leaves the cells as they were read, so the text must come out unchanged.
        for (const Edit& edit : c.edits)
            cells.Set(edit.column, edit.row, edit.letter);
        // The original text is passed along with the cells because its line ends and whatever lies
        // past column 40 or row 40 have to come from there.
        const std::string written = WriteLevelCells(c.original, cells);
        EXPECT_EQ(written, c.expected) << c.name;
        // Read back, it holds the edited cells (an added empty cell reads '.').
        const LevelCells back = CellsOfLevelText(written);
        for (int row = 1; row <= kLevelRows; ++row)
            for (int column = 1; column <= kLevelColumns; ++column) {
                const char want = cells.At(column, row);
                const char got = back.At(column, row);
                // The allowance goes one way: a cell wanted as kNoCell may read back as empty, but
                // any other wanted value must match exactly.
                EXPECT_TRUE(got == want || (want == kNoCell && got == kEmptyCell))
                    << c.name << " at " << column << "," << row;
            }
    }
}

// Random edits on the shipped levels: every byte that is not an edited cell
// stays where it was, and the file reads back as edited.
TEST(LevelText, RandomEditsOnTheShippedLevelsTouchOnlyTheirBytes) {
    // The fixed seed makes every run of one build draw the same edits, so a failure can be
    // repeated.
    std::mt19937 random(20);
    // Nine characters, matching the % 9 below, which keeps the string's closing NUL from being
    // drawn. The dot clears a cell.
    const char letters[] = "RBIPTVLZ.";
    for (const char* shipped : {"/Level.dat", "/Level2.dat"}) {
        const std::string original = ReadAll(ShippedDataDir() + shipped);
        for (int round = 0; round < 50; ++round) {
            LevelCells cells = CellsOfLevelText(original);
            // The draws are arguments of one call, and their evaluation order is up to the
            // compiler, so another compiler may make different edits from the same seed. Two edits
            // may also hit the same cell.
            for (int n = 0; n < 5; ++n)
                cells.Set(1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 40),
                          letters[random() % 9]);
            const std::string written = WriteLevelCells(original, cells);
            // Each edit replaces one byte in place, so the length must stay the same. This is an
            // ASSERT because the loop below indexes both strings with the same position.
            ASSERT_EQ(written.size(), original.size()) << shipped;
            EXPECT_EQ(CellsOfLevelText(written), cells) << shipped;
            for (size_t at = 0; at < original.size(); ++at) {
                // Both results count from 0, unlike Set: byte 85 is 2 * 42 + 1, so row 2 and
                // column 1 here, which Set calls column 2, row 3.
                const size_t row = at / 42, column = at % 42; // 40 cells and CR LF a line
                if (column >= 40 || written[at] == original[at])
                    continue;
                // An unedited cell still holds its original letter, so a byte changed there by
                // mistake differs from its cell and fails here.
                EXPECT_EQ(written[at], cells.cell[row][column]) << shipped << " byte " << at;
            }
        }
    }
}

} // namespace
