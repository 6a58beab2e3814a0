// EditState: what edit mode's files share (edit/EditMode.cpp, its state and
// commands; edit/EditSaving.cpp, saving, restoring and keeping the edits;
// edit/EditCommands.cpp, a command done): the level files being edited, the
// undo list, the message line and the level folder. Only these files include
// this header.
#pragma once

#include "edit/EditMode.h"
#include "world/Grid.h"
#include "world/LevelText.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace EditModeState {

// The level file a storey is edited in.
inline LevelFileKind FileOf(int storey) {
    return storey == 0 ? LevelFileKind::One : LevelFileKind::Two;
}

inline const char* const kFileNames[2] = {"Level.dat", "Level2.dat"};
inline const char* const kGameDataFolder = "Data";

// One level file being edited.
struct EditedFile {
    bool loaded = false;
    std::string problem; // why it cannot be edited
    std::string saved;   // its bytes as last read or saved
    LevelCells savedCells, cells;
};

// One edit, for undoing it.
struct CellChange {
    int storey;
    int column, row;
    char before, after;
};

struct EditState {
    bool on = false;
    int storey = 0;                // EditStorey as an index
    char pieceKey[2] = {'1', '1'}; // the edit key of the piece chosen in each storey
    EditedFile files[2];
    std::vector<CellChange> undo; // since the last save
    std::string message;          // what the last action said, shown above the bottom line
    int64_t messageTime = 0;      // when it was said, on the pacing clock (ClockNow)
    std::string folder = kGameDataFolder;
    std::set<std::string> backedUp; // paths given a .bak in this run
    bool shared = false;             // the cells are a shared town's (EditSharedTown)
};

// edit/EditMode.cpp: the one edit mode.
extern EditState edit;

// The line above the bottom line: text, from now on for six seconds.
void ShowEditMessage(const std::string& text);
// A storey's level file in the level folder.
std::string PathOf(int storey);
// The item lists of one storey made again from its edited cells, as the
// level reader makes them (the same letters, the same order).
void ItemsFromCells(int storey);
// Reads both level files from the level folder to edit them. Where the files
// differ from the world the game shows (changed since it read them), the
// world is made from them.
void LoadEditedFiles();

// The commands edit/EditCommands.cpp gives: each says what it did, or why not.
EditOutcome Refused();
EditOutcome PlacePiece();
EditOutcome ClearCell();
EditOutcome UndoEdit();
void ToggleEditMode();

} // namespace EditModeState
