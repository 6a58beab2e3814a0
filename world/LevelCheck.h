// LevelCheck: what is wrong with a pair of level files, for level authors.
//
// Reads the files with the game's own grid reader and finds what the game
// would silently take differently from what the author meant: lines of other
// than 40 characters, other than 40 lines, mixed line ends, letters that mean
// nothing in that file, a file too long to be read to its end, a blocked start
// cell, and open cells the player can never reach. Reachability uses the game's own collision test
// (HitsObstacle) on the lists ReadLevelOne builds, so it overwrites the world state's item lists
// and leaves the viewer where it found it. Used by tolvara-level.
#pragma once

#include "world/Levels.h"

#include <string>
#include <vector>

enum class FindingKind {
    ShortLine,        // fewer than 40 characters: the rest of the row is empty
    LongLine,         // more than 40 characters: the rest is ignored
    LineCount,        // other than 40 lines
    MixedLineEnds,    // CR LF, LF and CR mixed in one file
    OtherFileLetter,  // a letter of the other level file: an empty cell here
    UnknownCharacter, // any other character but '.' and space: an empty cell
    StartBlocked,     // the start cell holds a wall or block
    Unreachable,      // open cells the player can never walk to
    TooLong,          // more than kLevelByteLimit bytes: the rest is not read
};

// One thing to tell the author. row and column count from 1; 0 when the
// finding is about the whole file (column 0: about the whole line).
struct LevelFinding {
    FindingKind kind;
    long long row;
    long long column;
    std::string text;
};

// One level file as the game reads it.
struct LevelGridText {
    char cells[kLevelRows][kLevelColumns] = {}; // [row - 1][column - 1]; '\0' past the line's end
    std::vector<LevelFinding> findings;
};

// Reads and checks one level file. Throws LevelFileError when it cannot be read.
LevelGridText CheckLevelFile(const std::string& path, LevelFileKind kind);

// Which cells of level one can be walked to from the start cell, [row - 1][column - 1].
struct Reachability {
    bool startBlocked = false;
    bool reachable[kLevelRows][kLevelColumns] = {};
    bool open[kLevelRows][kLevelColumns] = {}; // no wall or block: the eye may stand there
};

// Reads level one into the item lists with ReadLevelOne and flood-fills from
// the start cell. Throws LevelFileError.
//
// The rule: the eye is a point that a wall or block stops strictly within
// 3.7 units of the cell centre on both axes. A cell is open when its centre
// is free (HitsObstacle at the centre); two open cells that share an edge are
// joined, because the straight walk between their centres stays farther than
// 3.7 from every other cell on the cross axis, and nothing else joins: cells
// touching only at a corner are parted by the two blocked cells' 0.7-unit
// overhang. The map bounds keep the eye 2 units inside the fence, which is
// still inside the outer cells, so they part no cell. Steps are assumed
// shorter than 7.4 units (frames under 0.59 s), or a step could jump a wall.
Reachability FindReachableCells(const std::string& levelOnePath);

// The findings about the start cell and unreachable regions, in reading order.
std::vector<LevelFinding> ReachabilityFindings(const Reachability& reach,
                                               const LevelGridText& levelOne);

// A finding as tolvara-level prints it: "PATH:ROW:COLUMN: text" (the row
// and column left out where they are 0), the path escaped for a message.
std::string FindingLine(const std::string& path, const LevelFinding& finding);

// The docs' table of letters (docs/levels.md), written from the piece table:
// a row a piece, in the table's order.
std::string PieceTableMarkdown();
// The man page's row of edit mode's piece keys (a tbl row): the keys, 1 up to
// the most pieces a file has, and each file's pieces in edit-key order as
// the editor names them.
std::string PiecesManPageRow();
// tolvara-level's man page on the letters (roff): a paragraph a level file,
// what it holds, and a tagged line a letter with what it is, whether it stops
// the player and whether the minimap shows it.
std::string LettersManPage();

// What a letter means in a level file, e.g. "wall (muro01)"; nullptr when none.
const char* LetterMeaning(LevelFileKind kind, char letter);
