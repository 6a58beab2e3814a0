// Levels: the two level files read into the world's item lists.
//
// Owns the six item lists and their counts, built from Level.dat (walls,
// invisible blocks, floor tiles) and Level2.dat (slabs, rails, towers): plain
// module-level data, empty at start, alive for the whole run. Each item
// carries its piece's material, never a texture, so the levels can be read
// without a rendering context. Also here: the bounded grid reader both files
// go through.
#pragma once

#include "world/Grid.h"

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
    Material Tex; // what it is drawn with; Material::None for none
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

// Empties the six item lists.
void ClearItemLists();

// One item list and its count, for what goes through the lists by the piece
// table (world/Grid.h) rather than by name.
struct ItemListRef {
    std::vector<TMapItem>& items;
    int32_t& count;
};
ItemListRef ItemsOf(ItemList list);

// Whether test(item, list) holds for any item of a list that stops walking
// (world/Grid.h: walls and invisible blocks), asked in ItemList's order and
// each list's own order, until one does.
template <typename Test> bool AnyItemThatStopsWalking(Test test) {
    for (ItemList list : kItemLists) {
        if (!ListStopsWalking(list))
            continue;
        const ItemListRef items = ItemsOf(list);
        for (int32_t n = 0; n < items.count && static_cast<size_t>(n) < items.items.size(); ++n)
            if (test(items.items[static_cast<size_t>(n)], list))
                return true;
    }
    return false;
}

// Sets the counts of the lists a file's reader fills to 0; the arrays are
// overwritten from the start as items are appended.
void ClearCountsOf(LevelFileKind file);

// ---- Level files ----------------------------------------------------------

// A level file could not be opened or read. what() names the file and the cause.
class LevelFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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

// Reads a level-one file into Walls ('R', 'B'), Blocks ('I') and Floors ('P').
void ReadLevelOne(const std::string& path);
// What one cell of a level-one file adds to those lists.
void AddLevelOneCell(int column, int row, char letter);

// Reads a level-two file into Slabs ('T'), Rails ('V') and Towers ('L', 'Z').
void ReadLevelTwo(const std::string& path);
// What one cell of a level-two file adds to those lists.
void AddLevelTwoCell(int column, int row, char letter);
