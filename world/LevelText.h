// LevelText: a level file's cells as the game reads them, and the same file's
// bytes written back with some of its cells changed.
//
// Pure functions over bytes in memory; no files, no world state. The writer
// keeps every byte it has no reason to touch: the cells that were not edited,
// the characters past column 40 and the lines past row 40, the line ends
// exactly as they were, and a file's odd characters. A cell past the end of a
// short line or a short file is added: the line is padded with '.' up to it;
// missing rows come as full rows of '.', ending the way the file's lines end
// (CR LF when they end in more than one way, or when there is none yet).
#pragma once

#include "world/Levels.h"

#include <string>

// What one cell holds when the file holds nothing there (past the end of its
// line or of the file).
constexpr char kNoCell = '\0';
// What the writer puts in cells it has to add, and what a cleared cell holds.
constexpr char kEmptyCell = '.';

// The 40 x 40 cells of a level file, cell[row - 1][column - 1].
struct LevelCells {
    char cell[kLevelRows][kLevelColumns] = {};

    char At(int column, int row) const { return cell[row - 1][column - 1]; }
    void Set(int column, int row, char letter) { cell[row - 1][column - 1] = letter; }
    bool operator==(const LevelCells& other) const;
    bool operator!=(const LevelCells& other) const { return !(*this == other); }
};

// The cells of level text, read exactly as ReadLevelGrid reads a file; kNoCell
// where a line or the file ends early. (A NUL byte in the text reads as
// kNoCell too; both are empty cells.)
LevelCells CellsOfLevelText(const std::string& text);

// The text of a level file whose cells were original's and now are edited's.
// Only the cells that differ are written; everything else stays byte for
// byte, so CellsOfLevelText(original) comes back unchanged. A cell set to
// kNoCell is written as kEmptyCell.
std::string WriteLevelCells(const std::string& original, const LevelCells& edited);

// How the lines of level text end, as the writer ends the lines it adds:
// "\r\n", "\n" or "\r"; "\r\n" when they end in more than one way or not at all.
std::string LineEndOfLevelText(const std::string& text);
