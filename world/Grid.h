// Grid: the town's grid and what stands in it, defined once for the game, the
// editor, the drawing, the tools and the tests.
//
// Owns the cell size and where the grid lies in the world, the viewer's start
// cell, how close a piece that stops walking lets the eye come, and the piece
// table: every letter of the level files and what it is and does.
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

// A piece that stops walking (a wall, an invisible block) stops the eye
// strictly within this many units of its cell centre, on both axes at once.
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

// Every item list, in the order of ItemList.
constexpr ItemList kItemLists[] = {ItemList::Walls, ItemList::Blocks, ItemList::Floors,
                                   ItemList::Slabs, ItemList::Rails,  ItemList::Towers};

// One piece a letter of a level file stands for: the one place that says what
// it is and does. The reader, collision, the edit target, edit mode, the
// minimap, tolvara-level and the docs' table of letters all read it.
struct Piece {
    LevelFileKind file;
    char letter;
    ItemList list;
    Material material;
    bool stopsWalking;   // the viewer cannot walk into its cell
    bool onMinimap;      // a grey square on the minimap
    char editKey;        // the key that chooses it in edit mode: '1' for a file's first
    const char* name;    // as the editor names it: "R wall"
    const char* meaning; // as the level checker and the docs explain it: "wall (muro01)"
    uint32_t mapRgb;     // its colour in tolvara-level's map picture, 0xRRGGBB
};

// Every piece, each file's in the order of its edit keys. Any number a file
// (up to nine: the digit keys); the checks below name a row that breaks a rule.
inline constexpr Piece kPieces[] = {
    // The ground storey. Map colours: red brick, grey stone, dark (unseen, but
    // it stops you), ochre tiles.
    {LevelFileKind::One, 'R', ItemList::Walls, Material::Muro01, true, true, '1', "R wall",
     "wall (muro01)", 0xA8422C},
    {LevelFileKind::One, 'B', ItemList::Walls, Material::Muro02, true, true, '2', "B wall",
     "wall (muro02)", 0x5C6276},
    {LevelFileKind::One, 'I', ItemList::Blocks, Material::None, true, false, '3',
     "I invisible block", "invisible block", 0x282828},
    {LevelFileKind::One, 'P', ItemList::Floors, Material::None, false, false, '4', "P floor tile",
     "floor tile", 0xCEAA60},
    // The storeys above. Map colours: a pale blue ceiling, a green rail, a
    // dark blue and an orange tower.
    {LevelFileKind::Two, 'T', ItemList::Slabs, Material::None, false, false, '1', "T slab", "slab",
     0x82B0D6},
    {LevelFileKind::Two, 'V', ItemList::Rails, Material::Muro02, false, false, '2', "V rail",
     "rail", 0x569E56},
    {LevelFileKind::Two, 'L', ItemList::Towers, Material::Muro02, false, false, '3', "L tower",
     "tower (muro02)", 0x34428C},
    {LevelFileKind::Two, 'Z', ItemList::Towers, Material::Muro01, false, false, '4', "Z tower",
     "tower (muro01)", 0xC86E28},
};

// How many pieces a file has.
constexpr int PieceCountOf(LevelFileKind file) {
    int count = 0;
    for (const Piece& piece : kPieces)
        count += piece.file == file ? 1 : 0;
    return count;
}

// The most pieces either file has: the edit keys '1' up to this.
constexpr int MostPiecesPerFile() {
    const int one = PieceCountOf(LevelFileKind::One), two = PieceCountOf(LevelFileKind::Two);
    return one > two ? one : two;
}
constexpr int kMostPiecesPerFile = MostPiecesPerFile();

// The piece a letter stands for in a file; nullptr for an empty cell.
constexpr const Piece* PieceOf(LevelFileKind file, char letter) {
    for (const Piece& piece : kPieces)
        if (piece.file == file && piece.letter == letter)
            return &piece;
    return nullptr;
}

// The piece of a file that an edit key chooses; nullptr when none.
constexpr const Piece* PieceOfKey(LevelFileKind file, char key) {
    for (const Piece& piece : kPieces)
        if (piece.file == file && piece.editKey == key)
            return &piece;
    return nullptr;
}

// The first piece of a list; nullptr when none.
constexpr const Piece* FirstPieceOf(ItemList list) {
    for (const Piece& piece : kPieces)
        if (piece.list == list)
            return &piece;
    return nullptr;
}

// The piece an item of a list stands for, told by the material it carries.
// An item with a material no piece of its list has (one placed by hand) is
// taken for the list's first: the pieces of a list agree on everything but
// their material and their names.
constexpr const Piece& PieceOfItem(ItemList list, Material material) {
    for (const Piece& piece : kPieces)
        if (piece.list == list && piece.material == material)
            return piece;
    return *FirstPieceOf(list);
}

// The file whose reader fills a list.
constexpr LevelFileKind FileOfList(ItemList list) {
    for (const Piece& piece : kPieces)
        if (piece.list == list)
            return piece.file;
    return LevelFileKind::One;
}

// Whether the items of a list stop walking (collision looks at no other
// list), and whether the minimap shows them: as their pieces say.
constexpr bool ListStopsWalking(ItemList list) {
    return FirstPieceOf(list)->stopsWalking;
}
constexpr bool ListOnMinimap(ItemList list) {
    return FirstPieceOf(list)->onMinimap;
}

// Whether a letter of Level.dat stands for a piece that stops the viewer.
constexpr bool IsBlockingLetter(char letter) {
    const Piece* piece = PieceOf(LevelFileKind::One, letter);
    return piece != nullptr && piece->stopsWalking;
}

// The rules every row keeps: a letter means one piece in its file and none in
// the other (a letter of the other file is an empty cell); an item's list and
// material tell its piece; a list is filled by one file's reader, and its
// pieces agree whether they stop walking and show on the minimap (the lists
// collide and show as wholes); each file's edit keys are '1' up to its
// count, once each. Every list has a piece.
constexpr bool PieceTableKeepsItsRules() {
    // Counted by index, never by comparing addresses: a sanitizer's build
    // cannot fold a comparison of an element's address in a constant.
    constexpr int count = static_cast<int>(sizeof kPieces / sizeof kPieces[0]);
    for (ItemList list : kItemLists) {
        int pieces = 0;
        for (const Piece& piece : kPieces)
            pieces += piece.list == list ? 1 : 0;
        if (pieces == 0)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        const Piece& piece = kPieces[i];
        int sameLetter = 0, letterInOther = 0, sameItem = 0, sameKey = 0;
        for (int j = 0; j < count; ++j) {
            const Piece& other = kPieces[j];
            if (other.list == piece.list &&
                (other.file != piece.file || other.stopsWalking != piece.stopsWalking ||
                 other.onMinimap != piece.onMinimap))
                return false;
            if (other.letter == piece.letter)
                (other.file == piece.file ? sameLetter : letterInOther) += 1;
            sameItem += other.list == piece.list && other.material == piece.material ? 1 : 0;
            sameKey += other.file == piece.file && other.editKey == piece.editKey ? 1 : 0;
        }
        if (sameLetter != 1 || letterInOther != 0 || sameItem != 1 || sameKey != 1)
            return false;
        if (piece.editKey < '1' || piece.editKey > '0' + PieceCountOf(piece.file))
            return false;
        if (piece.letter <= ' ' || piece.letter == '.' || piece.letter > '~')
            return false;
    }
    return PieceCountOf(LevelFileKind::One) > 0 && PieceCountOf(LevelFileKind::Two) > 0 &&
           kMostPiecesPerFile <= 9;
}
static_assert(PieceTableKeepsItsRules(),
              "a piece's letter, its list and material, or its edit key is taken twice, or "
              "pieces of one list disagree whether they stop walking or show on the minimap");
