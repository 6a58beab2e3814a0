// Map items placed by hand for the tests: at a world position or on the
// centre of a grid cell, at height 0, through the lists' own AppendItem.
#pragma once

#include "world/Levels.h"

#include <cstdint>
#include <vector>

// Appends an item at world (x, z) to a list and its count.
inline void PutItem(std::vector<TMapItem>& list, int32_t& count, float x, float z,
                    Material material = Material::None) {
    AppendItem(list, count, TMapItem{x, 0.0f, z, material});
}

// A ground-storey wall at world (x, z).
inline void AddWall(float x, float z, Material material = Material::None) {
    PutItem(Walls, WallCount, x, z, material);
}

// An item on the centre of grid cell (column, row).
inline void PutOnCell(std::vector<TMapItem>& list, int32_t& count, int column, int row,
                      Material material) {
    PutItem(list, count, CellX(column), CellZ(row), material);
}
