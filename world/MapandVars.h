// MapandVars: the shared world state and the level-one file.
//
// Owns every value that more than one module reads: the six item lists built
// from the level files, the viewer's translation and view angles, the last
// frame's duration, the window's client size, the key table, the eleven
// texture slots and the start-up choices. All of it is plain module-level
// data, zero at start, alive for the whole run; ResetWorldState() puts it back
// to zero (tests use it between cases).
//
// Also here: the level-file grid reader shared by both levels, ReadLevelOne,
// mouse look, movement and collision, the sky and ground shapes, the minimap.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// One placed map element.
struct TMapItem {
    float X;      // world X of the cell centre
    float Y;      // world Y base offset; the level readers leave it 0
    float Z;      // world Z of the cell centre
    uint32_t Tex; // OpenGL texture name to draw it with; 0 means none
};

// The item lists. Each count is the number of valid items in its list.
extern std::vector<TMapItem> Walls; // ground-storey boxes ('R', 'B'): drawn, collide, on the map
extern int32_t WallCount;
extern std::vector<TMapItem> Blocks; // invisible blocks ('I'): collide, never drawn
extern int32_t BlockCount;
extern std::vector<TMapItem> Floors; // floor tiles ('P')
extern int32_t FloorCount;
extern std::vector<TMapItem> Slabs; // ceilings on four storeys ('T')
extern int32_t SlabCount;
extern std::vector<TMapItem> Rails; // balconies: slab plus low wall on four storeys ('V')
extern int32_t RailCount;
extern std::vector<TMapItem> Towers; // three storeys of walls plus a parapet ('L', 'Z')
extern int32_t TowerCount;

// The viewer. PosX/PosY/PosZ is the translation applied to the world after the
// view rotations, i.e. the eye stands at (-PosX, -PosY, -PosZ).
extern float PosX, PosY, PosZ;
extern float Pitch; // degrees about X, kept in -90..90
extern float Yaw;   // degrees about Y, kept in 0..360

extern float FrameTime; // duration of the last rendered frame, milliseconds

extern int32_t ScreenWidth, ScreenHeight; // client size of the game window, pixels

// Key table indexed by virtual-key code (27 Escape, 37..40 arrows); true while held.
extern bool Keys[256];

// Keys by position, indexed by scancode: the USB HID usage code of the key
// (the numbers SDL's scancodes use), the same physical key on every keyboard
// layout. True while held.
constexpr int kScancodeCount = 512;
extern bool ScanKeys[kScancodeCount];

// One game controller in use. Axes (left stick x and y, right stick x and y,
// left and right trigger) run -1..1 as the controller reports them, before any
// dead zone; a stick pushed right or down is positive. Buttons are true while held.
constexpr int kPadAxisCount = 6;
constexpr int kPadButtonCount = 15;
struct TPad {
    int32_t Id; // the platform's id of the controller while it stays plugged in
    float Axes[kPadAxisCount];
    bool Buttons[kPadButtonCount];
};
// The controllers plugged in, in the order they came.
extern std::vector<TPad> Pads;

// Mouse look: MouseSensitivity 1 turns a degree for every 10 pixels, 2 twice
// as far. With InvertMouse, moving the mouse up looks down.
extern float MouseSensitivity;
extern bool InvertMouse;

// Texture slots: OpenGL texture names, 0 while not loaded.
extern uint32_t TexWall, TexFront, TexBack, TexLeft, TexRight, TexDown, TexUp, TexMuro, TexMuro01,
    TexMuro02, TexPiso01;

// The start-up choices written by the setup dialog.
struct TGameSettings {
    bool FullScreen;
    int32_t ResWidth;
    int32_t ResHeight;
    int32_t ColorBits;
};
extern TGameSettings GameSettings;

// Puts every variable above back to its start value (zero, false, empty;
// MouseSensitivity 1).
void ResetWorldState();

// ---- Level files ----------------------------------------------------------

// A level file could not be opened or read. what() names the file and the cause.
class LevelFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

constexpr int kLevelRows = 40;
constexpr int kLevelColumns = 40;

// The most of a level file that is read: 1 MiB. A level is 40 lines of 40
// cells, 1680 bytes with CR LF; even one padded with long comment lines comes
// nowhere near. Whatever lies past the limit is not read, so no file of any
// size or kind costs more than this much reading.
constexpr size_t kLevelByteLimit = size_t{1} << 20;

// Reads a level file in pieces of bounded size, in order, until the end, until
// kLevelByteLimit bytes, or until piece returns false. Only a regular file is
// read: a FIFO or a device is refused without waiting. Returns true when the
// file went on past the limit. Throws LevelFileError naming the file and the
// cause ("File not found" for a missing one, "not a regular file (a FIFO)").
bool ReadLevelFileInPieces(const std::string& path,
                           const std::function<bool(const char* text, size_t size)>& piece);

// Reads the 40 x 40 grid of a level file and calls cell(column, row, letter)
// for every cell that holds a character (column and row count from 1). CR LF,
// LF and lone CR all end a line; characters past column 40 and lines past row
// 40 are skipped without being kept in memory. Throws LevelFileError.
void ReadLevelGrid(const std::string& path,
                   const std::function<void(int column, int row, char letter)>& cell);

// Reads level text already in memory the same way, cell by cell (the fuzzer
// feeds the readers' cell functions through it).
void ScanLevelText(const char* text, size_t size,
                   const std::function<void(int column, int row, char letter)>& cell);

// Appends one item to a list and its count.
void AppendItem(std::vector<TMapItem>& list, int32_t& count, const TMapItem& item);

// World position of the centre of grid cell (column, row), both from 1.
inline float CellX(int column) {
    return 6.0f * column - 66.0f;
}
inline float CellZ(int row) {
    return 6.0f * row - 66.0f;
}

// Reads a level-one file into Walls ('R', 'B'), Blocks ('I') and Floors ('P').
void ReadLevelOne(const std::string& path);
// What one cell of a level-one file adds to those lists.
void AddLevelOneCell(int column, int row, char letter);

// ---- Mouse look, movement and collision ------------------------------------

// Turns the view by a mouse offset in pixels (right turns right, down looks down).
void TurnView(int32_t dx, int32_t dy);

// Turns the view by angles in degrees (positive turns right and looks down):
// Yaw wraps into 0..360, Pitch stays within -90..90.
void TurnViewBy(float yawDegrees, float pitchDegrees);

// Mouse look by an offset in pixels, at MouseSensitivity and with InvertMouse.
// At sensitivity 1, not inverted, exactly TurnView.
void LookWithMouse(int32_t dx, int32_t dy);

// The change one step in an arrow key's direction (37..40) makes to (PosX,
// PosZ), at the current Yaw and MovementFrameTime.
void KeyDelta(int key, float& dx, float& dz);

// True when the probe position collides with a wall, an invisible block or the
// map bounds. direction is an arrow key code (37..40) for the position one step
// that way, or -1 for the current position.
bool HitsObstacle(int direction);

// Moves the viewer by (dx, dz) on (PosX, PosZ), stopped by walls, invisible
// blocks and the map bounds and sliding along them. A long move goes in equal
// probed pieces no longer than half the thinnest obstacle, so it never passes
// through one; a move that short goes in one piece. Every way of walking
// moves through here.
void MoveViewerBy(float dx, float dz);

// The part of FrameTime that counts for movement: 0..250 milliseconds.
float MovementFrameTime();

// Moves the viewer by the held arrow keys, one frame-time-scaled step each
// (at most 250 ms worth), sliding along obstacles.
void ApplyMovement();

// ---- Shapes drawn around the viewer ----------------------------------------

// The sky box, five faces of a cube of half-size 5 around the eye.
void DrawSky();

// The ground square and the perimeter fence.
void DrawGroundAndFence();

// The top-left map overlay: grey points for the walls, a red arrow for the viewer.
void DrawMinimap();
