// libFuzzer target: any bytes as the text of a level file, through the grid
// scanner and both readers' cell functions into the six item lists.
//
// Beyond "no crash, no sanitizer report", every input must leave lists that
// the game can draw: counts within the 40 x 40 grid and the arrays, items on
// cell centres at height 0, materials only those the letters name.
#include "world/Levels.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static constexpr Material kMuro01 = Material::Muro01, kMuro02 = Material::Muro02,
                          kNone = Material::None;

static void Require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "level fuzz: %s\n", what);
    std::abort();
}

static void CheckList(const std::vector<TMapItem>& list, int32_t count, Material texA,
                      Material texB) {
    Require(count >= 0 && static_cast<size_t>(count) <= list.size(), "count beyond its list");
    Require(count <= kLevelRows * kLevelColumns, "more items than grid cells");
    for (int32_t n = 0; n < count; ++n) {
        const TMapItem& item = list[static_cast<size_t>(n)];
        Require(item.X >= -60 && item.X <= 174 && item.Z >= -60 && item.Z <= 174,
                "item outside the ground square");
        Require(static_cast<int>(item.X + 66) % 6 == 0 && static_cast<int>(item.Z + 66) % 6 == 0,
                "item off a cell centre");
        Require(item.Y == 0, "item not at height 0");
        Require(item.Tex == texA || item.Tex == texB, "item with a material its letter lacks");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What ReadLevelOne and ReadLevelTwo do before they read.
    WallCount = BlockCount = FloorCount = 0;
    SlabCount = RailCount = TowerCount = 0;
    const char* text = reinterpret_cast<const char*>(data);
    ScanLevelText(text, size, AddLevelOneCell);
    ScanLevelText(text, size, AddLevelTwoCell);

    CheckList(Walls, WallCount, kMuro01, kMuro02);
    CheckList(Blocks, BlockCount, kNone, kNone);
    CheckList(Floors, FloorCount, kNone, kNone);
    CheckList(Slabs, SlabCount, kNone, kNone);
    CheckList(Rails, RailCount, kMuro02, kMuro02);
    CheckList(Towers, TowerCount, kMuro01, kMuro02);
    // One cell holds one letter: each file's items together fit the grid.
    Require(WallCount + BlockCount + FloorCount <= kLevelRows * kLevelColumns,
            "level one overfull");
    Require(SlabCount + RailCount + TowerCount <= kLevelRows * kLevelColumns, "level two overfull");
    return 0;
}
