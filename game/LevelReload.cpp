// LevelReload: the level files read again while the game runs (F5).
#include "game/LevelReload.h"

#include "world/Levels.h"
#include "world/Viewer.h"

#include <vector>

namespace {

// A copy of the six item lists and their counts.
struct SavedItemLists {
    std::vector<TMapItem> walls, blocks, floors, slabs, rails, towers;
    int32_t wallCount, blockCount, floorCount, slabCount, railCount, towerCount;
};

SavedItemLists CopyItemLists() {
    return {Walls,     Blocks,     Floors,     Slabs,     Rails,     Towers,
            WallCount, BlockCount, FloorCount, SlabCount, RailCount, TowerCount};
}

void RestoreItemLists(SavedItemLists& saved) {
    Walls.swap(saved.walls);
    Blocks.swap(saved.blocks);
    Floors.swap(saved.floors);
    Slabs.swap(saved.slabs);
    Rails.swap(saved.rails);
    Towers.swap(saved.towers);
    WallCount = saved.wallCount;
    BlockCount = saved.blockCount;
    FloorCount = saved.floorCount;
    SlabCount = saved.slabCount;
    RailCount = saved.railCount;
    TowerCount = saved.towerCount;
}

} // namespace

bool ReloadLevels(const std::string& levelOnePath, const std::string& levelTwoPath,
                  std::string& reason) {
    // The readers overwrite the lists in place and stop half-way on an
    // error, so the old world is kept aside until both files have been read.
    SavedItemLists saved = CopyItemLists();
    try {
        ReadLevelOne(levelOnePath);
        ReadLevelTwo(levelTwoPath);
    } catch (const LevelFileError& error) {
        RestoreItemLists(saved);
        reason = error.what();
        return false;
    }
    return true;
}
