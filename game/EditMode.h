// EditMode: building the town from inside it. F2 turns it on and off.
//
// Owns whether edit mode is on, the storey being edited (the ground storey of
// Level.dat or the storeys above of Level2.dat), the piece chosen for each,
// both level files' bytes as last read or saved and their cells as edited
// since, the edits that can be undone, the message of the bottom line and the
// folder the level files are saved in. Walking, looking and collision stay as
// they are; an edit changes the world state's item lists and the world's
// display lists at once (gfx/WorldLists), and is saved only on Ctrl+S
// (game/LevelSave). Reads the viewer and the item lists of the world state.
#pragma once

#include "gfx/Frame.h"
#include "platform/KeyCodes.h"
#include "world/LevelText.h"

#include <cstdint>
#include <string>

// The keys of edit mode, as virtual-key codes. Ctrl+Z and Ctrl+S are their
// letter while the control key is held.
constexpr int kKeyEditMode = kVkF2;
constexpr int kKeyEditStorey = kVkTab;
constexpr int kKeyFirstPiece = '1'; // '1' to '4'
constexpr int kPieceCount = 4;
constexpr int kKeyPlacePiece = kVkEnter;
constexpr int kKeyClearCell = kVkDelete;
constexpr int kKeyControl = kVkControl;
constexpr int kKeyUndo = 'Z';
constexpr int kKeySave = 'S';

// How far the view ray looks for a target, in cells along the ground.
constexpr int kTargetReachCells = 10;

// The two storeys an author edits: the ground storey is Level.dat, the
// storeys above are Level2.dat.
enum class EditStorey { Ground = 0, Above = 1 };

// The cell the centre of the view points at.
struct EditTarget {
    bool found = false;
    int column = 0, row = 0;           // the cell hit: a wall or block, or the ground cell met
    bool face = false;                 // a wall or block face was met (else the ground)
    int placeColumn = 0, placeRow = 0; // where a piece goes: in front of the face, or the same
};

// Follows the view ray from the eye (world coordinates; yaw and pitch in
// degrees as the view has them) through the ground storey for at most
// kTargetReachCells cells of ground: the first cell whose letter in ground is
// a wall or block ('R', 'B', 'I') gives a face, else the cell where the ray
// meets the ground. Nothing is found when the ray leaves the storey or the
// grid or goes farther first (looking up, looking level across open ground).
EditTarget FindEditTarget(float eyeX, float eyeY, float eyeZ, float yaw, float pitch,
                          const LevelCells& ground);

// Puts edit mode back to off with nothing read, edited or said, the level
// files in "Data" (tests call it between cases).
void ResetEditMode();

// Whether edit mode is on.
bool EditModeOn();

// A key pressed while the game runs: F2 always; the others only in edit mode.
// True when edit mode used the key.
bool EditModeKeyDown(int32_t code);

// A mouse button pressed: left places, right clears, in edit mode.
void EditModeMouseDown(int32_t button);

// After F5 has read the level files again: edit mode reads them too. Call
// only without unsaved edits.
void ReadEditedFilesAgain();

// Shows a message above the bottom line, as the edit keys' own are shown.
void SayInEditMode(const std::string& text);

// The target of the current view, from the viewer and the edited ground cells.
EditTarget CurrentEditTarget();

// The bottom line: the file being edited, the chosen piece, the target cell
// and whether there are unsaved edits; cut to the characters that fit width
// pixels.
std::string EditStatusLine(int32_t width);

// The line above it: what the last edit key did or why it did nothing, for
// six seconds on the pacing clock (ClockNow) after it was said; empty otherwise.
std::string EditMessageLine(int32_t width);

// Whether any cell differs from the level files as last read or saved.
bool HasUnsavedEdits();

// The folder the level files are read from again and saved in: "Data", or
// the player's own copy once the game's Data folder could not be written.
const std::string& LevelFolder();

// What edit mode adds to the frame: the target cell's outlines and, while it
// is on, the status line and the message above it cut to width pixels.
FrameOverlays EditFrameOverlays(int32_t width);

// Ctrl+S: writes the edited level files (see game/LevelSave), or beside them
// as .mine when another program changed them since they were read. True when
// the edits are on disk.
bool SaveEdits();

// When the game ends with unsaved edits: writes them beside the level files
// as Level.dat.unsaved and Level2.dat.unsaved (never over the files nor an
// older .unsaved: the next free name .unsaved.N), else in the player's own
// copy's folder, else in the temporary folder, with the level file's mode,
// and says where on stderr. Does nothing without unsaved edits.
void KeepUnsavedEdits();
