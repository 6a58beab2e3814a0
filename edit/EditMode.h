// EditMode: building the town from inside it. F2 turns it on and off.
//
// Owns whether edit mode is on, the storey being edited (the ground storey of
// Level.dat or the storeys above of Level2.dat), the piece chosen for each,
// both level files' bytes as last read or saved and their cells as edited
// since, the edits that can be undone, the message of the bottom line and the
// folder the level files are saved in. Walking, looking and collision stay as
// they are; an edit changes the world state's item lists and the world's
// vertex buffers at once (gfx/WorldLists), and is saved only on Ctrl+S
// (edit/LevelSave). Reads the viewer, the item lists of the world state and
// the piece table (world/Grid.h): what each storey's keys choose, and which
// pieces are refused where the player stands. Its state and commands are
// edit/EditMode.cpp's, saving, restoring and keeping the edits
// edit/EditSaving.cpp's.
#pragma once

#include "gfx/Frame.h"
#include "edit/EditTarget.h"
#include "world/Grid.h"
#include "world/LevelText.h"

#include <cstdint>
#include <string>

// What an author asks of edit mode; game/Controls says which key or mouse
// button asks it. The piece keys come last, one for each edit key of the
// piece table ('1' up), from ChoosePiece1 on.
enum class EditCommand {
    ToggleEditMode,
    SwitchStorey,
    PlacePiece,
    ClearCell,
    Undo,
    Save,
    ChoosePiece1,
    Count = ChoosePiece1 + kMostPiecesPerFile,
};

// The command of a piece's edit key ('1' for ChoosePiece1).
constexpr EditCommand ChoosePieceCommand(char editKey) {
    return static_cast<EditCommand>(static_cast<int>(EditCommand::ChoosePiece1) + (editKey - '1'));
}

// The edit key a command chooses a piece with, or 0 for another command.
constexpr char EditKeyOf(EditCommand command) {
    const int n = static_cast<int>(command) - static_cast<int>(EditCommand::ChoosePiece1);
    return n >= 0 && n < kMostPiecesPerFile ? static_cast<char>('1' + n) : '\0';
}

// The two storeys an author edits: the ground storey is Level.dat, the
// storeys above are Level2.dat.
enum class EditStorey { Ground = 0, Above = 1 };

// Puts edit mode back to off with nothing read, edited or said, the level
// files in "Data" (tests call it between cases).
void ResetEditMode();

// Whether edit mode is on.
bool EditModeOn();

// What an edit command did: nothing (outside edit mode), only what shows (on
// or off, a storey, a piece chosen), a cell changed, a save, or a refusal
// with its reason on the message line. The sound rules (game/Sounds) tell
// them apart.
enum class EditResult { Nothing, Shown, Placed, Cleared, Undone, Saved, NotSaved, Refused };

struct EditOutcome {
    EditResult result = EditResult::Nothing;
    int storey = 0; // the cell changed (Placed, Cleared, Undone): 0 ground, 1 above
    int column = 0;
    int row = 0;
    // Whether edit mode acted on the command, so that the picture shows it.
    bool Acted() const { return result != EditResult::Nothing; }
};

// Does what an author asked: turning edit mode on or off always; the others
// only in edit mode. Says what happened.
EditOutcome EditModeDo(EditCommand command);

// After F5 has read the level files again: edit mode reads them too. Call
// only without unsaved edits.
void ReadEditedFilesAgain();

// Shows a message above the bottom line, as the edit keys' own are shown; it
// shows outside edit mode too (at the bottom), as F5's and F12's do.
void SayInEditMode(const std::string& text);

// The target of the current view, from the viewer and the edited ground cells.
EditTarget CurrentEditTarget();

// The bottom line: the file being edited, the chosen piece, the target cell
// and whether there are unsaved edits; cut to the characters that fit width
// pixels.
std::string EditStatusLine(int32_t width);

// The line above it: what the last edit key did or why it did nothing, for
// six seconds on the pacing clock (ClockNow) after it was said; empty
// otherwise. A message wider than width pixels is wrapped between words onto
// more lines, joined by '\n'.
std::string EditMessageLine(int32_t width);

// When that line next changes by itself: the time on the pacing clock at which
// the message shown goes; 0 when no message is showing.
int64_t EditMessageEndsAt();

// Whether any cell differs from the level files as last read or saved.
bool HasUnsavedEdits();

// The folder the level files are read from again and saved in: "Data", or
// the player's own copy once the game's Data folder could not be written.
const std::string& LevelFolder();

// What edit mode adds to the frame: the message (wrapped to width pixels)
// and, while edit mode is on, the target cell's outlines and the status line
// cut to width pixels.
FrameOverlays EditFrameOverlays(int32_t width);

// Ctrl+S: writes the edited level files (see edit/LevelSave), or beside them
// as .mine when another program changed them since they were read. True when
// the edits are on disk (or there were none); the platform is then told the
// level folder is saved (platform/SavedFiles). keptBeside, when given, tells
// whether they went beside the files as .mine.
bool SaveEdits(bool* keptBeside = nullptr);

// What Ctrl+S would write for a storey's file now: its cells as edited over
// its bytes as last read or saved (world/LevelText), byte for byte what a
// save writes. False when edit mode has not read that file.
bool EditedLevelBytes(EditStorey storey, std::string& bytes);

// Puts back edits kept from an earlier run: the cells of texts (Level.dat,
// Level2.dat) become the edited cells over the level files as read (edit
// mode reads them first when it holds no edits), unsaved until Ctrl+S, with
// nothing to undo; edit mode is then on. Returns why not (a file that cannot be edited), or "".
std::string RestoreEdits(const std::string (&texts)[2]);

// ---- A shared town (game/SharedTown) -------------------------------------
// The level files being edited are then a town's cells that come from a
// server, not files on disk: nothing is read from the level folder (F2 and
// F5 leave the cells alone) and nothing is ever unsaved, since every edit
// goes to the town. Until the first ShowTownCells nothing can be edited,
// and the message says why (notYet).
void EditSharedTown(const std::string& notYet);
bool EditingSharedTown();
// The town's cells as they now stand: edit mode's cells, both as edited and
// as saved, and the world's items and vertex buffers where they changed.
void ShowTownCells(const LevelCells& ground, const LevelCells& above);
// A cell of a storey's file as edit mode holds it (0 for a file not loaded).
char EditedCell(EditStorey storey, int column, int row);

// When the game ends with unsaved edits: writes them beside the level files
// as Level.dat.unsaved and Level2.dat.unsaved (never over the files nor an
// older .unsaved: the next free name .unsaved.N), else in the player's own
// copy's folder, else in the temporary folder, with the level file's mode,
// and says where on stderr. Does nothing without unsaved edits.
void KeepUnsavedEdits();
