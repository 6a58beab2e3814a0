// WorldChunks: what the world's two files share (gfx/WorldLists.cpp, the
// way chosen, which meshes to build, the frame's gathering and drawing, and
// freeing; gfx/WorldBuilding.cpp, the meshes' and chunks' building): the
// chunks' sizes, the meshes and pools, each chunk's bounds and faces, and
// the walk over the world's shapes in the order the frame has always drawn
// them. Only these two files include this header.
#pragma once

#include "gfx/CellShapes.h"
#include "gfx/DrawingLayer.h"
#include "gfx/Materials.h"
#include "world/Grid.h"
#include "world/Levels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WorldChunks {

constexpr int kChunkCells = 8;
constexpr int kChunksPerSide = (kLevelColumns + kChunkCells - 1) / kChunkCells;
constexpr int kColumnCount = kChunksPerSide * kChunksPerSide;
constexpr float kStoreyHeight = 6.0f;
constexpr int kStoreys = 4;
constexpr int kTowerFullStoreys = 3;  // then a parapet on the top slab
constexpr int kLayers = 1 + kStoreys; // the ground storey, then the storeys above
constexpr int kChunkCount = kColumnCount * kLayers;
// Only the faces of columns this close to the eye go into the coarse depth:
// near faces do nearly all the hiding, and in an open town the far ones cost
// more time than the chunks they hide would have.
constexpr double kOccludingReach = kChunkCells * double{kCellSize};

// One opaque face of a chunk, drawn only from the side its normal points to
// (the others are culled as back faces).
struct Occluder {
    float corners[4][3];
    int axis; // its plane is axis = at
    float at;
    float outward; // +1 or -1: the side it faces
};

struct Chunk {
    bool empty = true;
    float low[3] = {};
    float high[3] = {};
    std::vector<Occluder> occluders;
};

// Drawn as one list or as the whole town: batch 0, the whole world.
extern std::vector<QuadMesh> meshes;
// The chunks' quads, drawn in a call or a few a frame whatever is in view,
// and the ground and fence on their own.
extern QuadPool chunkPool;
extern QuadPool groundPool;
extern bool meshesBuilt;
extern size_t chunkMeshesBuilt;
extern std::vector<Chunk> chunks;  // column * kLayers + layer
extern std::vector<Chunk> columns; // each column's layers together (no occluders)

// Calls visit(layer, shape, tex, x, y, z) for every cell shape of the world,
// in the order the frame has always drawn them: walls and floor tiles (layer
// 0), then four storeys (layers 1 to 4) of slabs, rails and towers. Each level-two item repeats on
// four storeys; what stands on a storey's slab starts one storey height above the slab's own
// offset.
template <typename Visit> void ForEachWorldShape(Visit visit) {
    for (int32_t n = 0; n < WallCount; ++n) {
        const TMapItem& wall = Walls[static_cast<size_t>(n)];
        visit(0, CellShape::Box, TextureOf(wall.Tex), wall.X, wall.Y, wall.Z);
    }
    for (int32_t n = 0; n < FloorCount; ++n) {
        const TMapItem& floor = Floors[static_cast<size_t>(n)];
        visit(0, CellShape::FloorTile, TexPiso01, floor.X, floor.Y, floor.Z);
    }
    for (int storey = 0; storey < kStoreys; ++storey) {
        const float base = kStoreyHeight * static_cast<float>(storey);
        const int layer = 1 + storey;
        for (int32_t n = 0; n < SlabCount; ++n) {
            const TMapItem& slab = Slabs[static_cast<size_t>(n)];
            visit(layer, CellShape::Slab, TexPiso01, slab.X, slab.Y + base, slab.Z);
        }
        for (int32_t n = 0; n < RailCount; ++n) {
            const TMapItem& rail = Rails[static_cast<size_t>(n)];
            visit(layer, CellShape::LowBox, TextureOf(rail.Tex), rail.X,
                  rail.Y + base + kStoreyHeight, rail.Z);
            visit(layer, CellShape::Slab, TexPiso01, rail.X, rail.Y + base, rail.Z);
        }
        for (int32_t n = 0; n < TowerCount; ++n) {
            const TMapItem& tower = Towers[static_cast<size_t>(n)];
            const CellShape walls = storey < kTowerFullStoreys ? CellShape::Box : CellShape::LowBox;
            visit(layer, walls, TextureOf(tower.Tex), tower.X, tower.Y + base + kStoreyHeight,
                  tower.Z);
            visit(layer, CellShape::Slab, TexPiso01, tower.X, tower.Y + base, tower.Z);
        }
    }
}

// ---- gfx/WorldBuilding.cpp ----

// The chunks into the chunk pool, the ground and fence into their own.
void BuildChunks();
// The reference's shapes in one mesh, in its order.
void BuildOneList();
// Every shape in one mesh, a run a texture.
void BuildWholeTown();
// The chunk meshes of one cell (column, row from 1) built again: the ground
// storey's and/or the upper storeys'.
void RebuildChunksAt(int column, int row, bool groundStorey, bool upperStoreys);

} // namespace WorldChunks
