// Grid: the town's grid and what stands in it, defined once for the game, the
// editor, the drawing, the tools and the tests.
//
// Owns the cell size and where the grid lies in the world, the viewer's start
// cell, how close a blocking piece lets the eye come, and the legend of the
// level files: which letter is which piece, in which file, what it is made
// of, and whether it stops the viewer.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kLevelRows = 40;
constexpr int kLevelColumns = 40;

// A cell is kCellSize units square; the centre of column (or row) n lies at
// kCellSize * n + kGridOrigin on X (or Z), so column 1's centre is at -60.
constexpr float kCellSize = 6.0f;
constexpr float kGridOrigin = -66.0f;
// The west (and north) edge of column (and row) 1.
constexpr float kGridLow = kGridOrigin + kCellSize / 2.0f;

// World position of the centre of grid cell (column, row), both from 1.
inline float CellX(int column) {
    return kCellSize * static_cast<float>(column) + kGridOrigin;
}
inline float CellZ(int row) {
    return kCellSize * static_cast<float>(row) + kGridOrigin;
}

// The column (or row), from 1, that a world X (or Z) lies in; off the grid
// it is below 1 or above 40.
inline int CellAlong(double at) {
    return static_cast<int>(std::floor((at - kGridLow) / kCellSize)) + 1;
}

// The column (or row) whose centre is nearest a cell centre's coordinate:
// CellX and CellZ backwards.
inline long CellOfCentre(float centre) {
    return std::lround((centre - kGridOrigin) / kCellSize);
}

inline bool OnGrid(int column, int row) {
    return column >= 1 && column <= kLevelColumns && row >= 1 && row <= kLevelRows;
}

// Heights: the ground lies at kGroundY, the ground storey reaches up to
// kStoreyTopY, and the four storeys of 6 above it to kUpperStoreysTop.
constexpr float kGroundY = -3.0f;
constexpr float kStoreyTopY = 3.0f;
constexpr float kUpperStoreysTop = 27.0f;

// Where the game places the eye when it starts.
constexpr int kStartColumn = 40;
constexpr int kStartRow = 19;

// A wall or invisible block stops the eye strictly within this many units of
// its cell centre, on both axes at once.
constexpr float kCollisionHalf = 3.7f;

// What a piece is drawn with; the drawing maps each to its texture.
enum class Material : uint32_t {
    None,   // drawn with the shape's own texture, or not drawn at all
    Muro01, // the red brick of 'R' walls and 'Z' towers
    Muro02, // the grey stone of 'B' walls, 'V' rails and 'L' towers
};

// The two level files: Level.dat holds the ground storey, Level2.dat the
// storeys above.
enum class LevelFileKind { One, Two };

// The item list a piece goes to.
enum class ItemList { Walls, Blocks, Floors, Slabs, Rails, Towers };

// One piece a letter of a level file stands for.
struct Piece {
    LevelFileKind file;
    char letter;
    ItemList list;
    Material material;
    bool blocks;         // stops the viewer
    const char* name;    // as the editor names it: "R wall"
    const char* meaning; // as the level checker explains it: "wall (muro01)"
};

// Every piece, Level.dat's first, each file's in the order of the editor's
// keys 1 to 4.
constexpr int kPiecesPerFile = 4;
constexpr Piece kPieces[2 * kPiecesPerFile] = {
    {LevelFileKind::One, 'R', ItemList::Walls, Material::Muro01, true, "R wall", "wall (muro01)"},
    {LevelFileKind::One, 'B', ItemList::Walls, Material::Muro02, true, "B wall", "wall (muro02)"},
    {LevelFileKind::One, 'I', ItemList::Blocks, Material::None, true, "I invisible block",
     "invisible block"},
    {LevelFileKind::One, 'P', ItemList::Floors, Material::None, false, "P floor tile",
     "floor tile"},
    {LevelFileKind::Two, 'T', ItemList::Slabs, Material::None, false, "T slab", "slab"},
    {LevelFileKind::Two, 'V', ItemList::Rails, Material::Muro02, false, "V rail", "rail"},
    {LevelFileKind::Two, 'L', ItemList::Towers, Material::Muro02, false, "L tower",
     "tower (muro02)"},
    {LevelFileKind::Two, 'Z', ItemList::Towers, Material::Muro01, false, "Z tower",
     "tower (muro01)"},
};

// The pieces of one file, in the order of the editor's keys.
inline const Piece* PiecesOf(LevelFileKind file) {
    return kPieces + (file == LevelFileKind::One ? 0 : kPiecesPerFile);
}

// The piece a letter stands for in a file; nullptr for an empty cell.
inline const Piece* PieceOf(LevelFileKind file, char letter) {
    const Piece* pieces = PiecesOf(file);
    for (int n = 0; n < kPiecesPerFile; ++n)
        if (pieces[n].letter == letter)
            return &pieces[n];
    return nullptr;
}

// Whether a letter of Level.dat stands for a piece that stops the viewer.
inline bool IsBlockingLetter(char letter) {
    const Piece* piece = PieceOf(LevelFileKind::One, letter);
    return piece != nullptr && piece->blocks;
}
