// WorldBuilding: the chunks' building. The world's shapes are cut into
// chunks (a column of cells and a storey), grouped by texture where the
// order of drawing decides no pixel, and put into the chunk pool with each
// chunk's bounds and the faces that hide what is behind them; the ground and
// fence go into a pool of their own. One cell's edit builds its column's
// chunks again. The reference ways (one list, the whole town) build one
// mesh. Choosing which to build, and drawing, is in gfx/WorldLists.cpp.
#include "gfx/WorldChunks.h"

#include "gfx/CellShapes.h"
#include "gfx/DrawingLayer.h"
#include "gfx/Materials.h"
#include "gfx/Surroundings.h"
#include "world/Grid.h"
#include "world/Levels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace WorldChunks;

// ---- Building --------------------------------------------------------------

// The column of the cell nearest (x, z); items off the grid go to the edge column.
static int ColumnOf(float x, float z) {
    auto chunkAlong = [](float centre) {
        const long cell = CellOfCentre(centre);
        const long clamped = std::clamp(cell, 1L, static_cast<long>(kLevelColumns));
        return static_cast<int>((clamped - 1) / kChunkCells);
    };
    return chunkAlong(z) * kChunksPerSide + chunkAlong(x);
}

struct PlacedShape {
    CellShape shape;
    uint32_t tex;
    float x, y, z;
    float low[3], high[3]; // the box it fills
};

static void GrowBounds(Chunk& chunk, const float low[3], const float high[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        chunk.low[axis] = chunk.empty ? low[axis] : std::min(chunk.low[axis], low[axis]);
        chunk.high[axis] = chunk.empty ? high[axis] : std::max(chunk.high[axis], high[axis]);
    }
    chunk.empty = false;
}

static bool IsFlat(CellShape shape) {
    return shape == CellShape::FloorTile || shape == CellShape::Slab;
}

// Whether the reference's order between two shapes can decide a pixel: only
// where one surface lies just behind another along their common edge, so that
// the 16-bit depth buffer holds equal values for both there. Among the cell
// shapes that is a floor tile or slab meeting the side face of a box in the
// next cell at a height the face spans: seen from the tile's or slab's side,
// the flat face hides the foot of the box's face. Everything else that
// touches is safe to reorder: the coinciding faces of neighbouring boxes look
// opposite ways, so one of them is always culled; coplanar faces side by side
// never cover the same pixel; a box and the slab of its own cell meet only at
// the box's bottom edges; cells that touch at a corner meet at a point. Two
// shapes of one kind on the same cell cover the same pixels, and keep their
// order too.
static bool OrderMatters(const PlacedShape& a, const PlacedShape& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.high[axis] < b.low[axis] || b.high[axis] < a.low[axis])
            return false; // they do not even touch
    if (IsFlat(a.shape) == IsFlat(b.shape)) {
        // Two items on one cell (an edit can put one where one stands) share
        // faces that look the same way.
        auto overlapAlong = [&](int axis) {
            return std::min(a.high[axis], b.high[axis]) - std::max(a.low[axis], b.low[axis]) >
                   1e-3f;
        };
        return overlapAlong(0) && overlapAlong(2);
    }
    const PlacedShape& flat = IsFlat(a.shape) ? a : b;
    const PlacedShape& box = IsFlat(a.shape) ? b : a;
    auto meetAt = [](float one, float other) { return std::fabs(one - other) < 1e-3f; };
    const bool nextAlongX = meetAt(flat.high[0], box.low[0]) || meetAt(box.high[0], flat.low[0]);
    const bool nextAlongZ = meetAt(flat.high[2], box.low[2]) || meetAt(box.high[2], flat.low[2]);
    const bool shareASide = nextAlongX != nextAlongZ;
    return shareASide && flat.low[1] >= box.low[1] && flat.low[1] <= box.high[1];
}

// Where a texture's runs go in a frame among a layer's others: in the order
// of the texture names, the floor's texture last (the reference draws the
// walls before the floor tiles).
static uint32_t TextureRank(uint32_t tex) {
    if (tex == TexPiso01)
        return 0xfffffu;
    return std::min(tex + 1u, 0xffffeu);
}

// The chunk's shapes reordered into runs of one texture: any two shapes whose
// order can decide a pixel keep the reference's order; the others may move. The
// reference's first shape that is free to go next starts each new run.
static std::vector<PlacedShape> GroupByTexture(const std::vector<PlacedShape>& shapes) {
    const size_t count = shapes.size();
    std::vector<int> waitingFor(count, 0); // earlier touching shapes not yet placed
    std::vector<std::vector<size_t>> later(count);
    for (size_t second = 0; second < count; ++second)
        for (size_t first = 0; first < second; ++first)
            if (OrderMatters(shapes[first], shapes[second])) {
                ++waitingFor[second];
                later[first].push_back(second);
            }
    std::vector<bool> placed(count, false);
    std::vector<PlacedShape> runs;
    runs.reserve(count);
    uint32_t tex = count > 0 ? shapes[0].tex : 0;
    while (runs.size() < count) {
        size_t next = count;
        for (size_t n = 0; n < count && next == count; ++n)
            if (!placed[n] && waitingFor[n] == 0 && shapes[n].tex == tex)
                next = n;
        for (size_t n = 0; n < count && next == count; ++n)
            if (!placed[n] && waitingFor[n] == 0)
                next = n;
        tex = shapes[next].tex;
        placed[next] = true;
        runs.push_back(shapes[next]);
        for (size_t follower : later[next])
            --waitingFor[follower];
    }
    return runs;
}

// The pool's key of each run of a chunk: its layer (the storeys from the
// ground up, as the reference draws them), then rounds up the textures' ranks;
// a run whose rank is lower than the last one's starts the next round. A
// frame draws the runs of every chunk in view in the order of their keys, so
// each chunk's own order holds.
static std::vector<uint32_t> RunKeys(int layer, const std::vector<uint32_t>& textures) {
    std::vector<uint32_t> keys;
    uint32_t round = 0;
    for (size_t n = 0; n < textures.size(); ++n) {
        const uint32_t rank = TextureRank(textures[n]);
        if (n > 0 && rank < TextureRank(textures[n - 1]))
            round = std::min(round + 1u, 0xffu);
        keys.push_back(static_cast<uint32_t>(layer) << 28 | round << 20 | rank);
    }
    return keys;
}

// One chunk's shapes into the pool, in runs of a texture.
static void CompileChunk(size_t batch, const std::vector<PlacedShape>& shapes) {
    const int layer = static_cast<int>(batch % kLayers);
    const std::vector<PlacedShape> runs = GroupByTexture(shapes);
    ++chunkMeshesBuilt;
    QuadMesh mesh;
    for (const PlacedShape& shape : runs)
        AddCellShape(mesh, shape.shape, shape.tex, shape.x, shape.y, shape.z);
    chunkPool.Put(batch, mesh, RunKeys(layer, mesh.RunTextures()));
}

// The faces of a placed shape, as occluders: the side faces of boxes, the
// tile's and the slab's one face.
static void AddOccludersOf(const PlacedShape& shape, std::vector<Occluder>& out) {
    const float* lo = shape.low;
    const float* hi = shape.high;
    if (shape.shape == CellShape::FloorTile || shape.shape == CellShape::Slab) {
        const float y = lo[1];
        out.push_back(
            Occluder{{{lo[0], y, lo[2]}, {lo[0], y, hi[2]}, {hi[0], y, hi[2]}, {hi[0], y, lo[2]}},
                     1,
                     y,
                     shape.shape == CellShape::FloorTile ? 1.0f : -1.0f});
        return;
    }
    for (int axis = 0; axis < 3; axis += 2)
        for (int side = 0; side < 2; ++side) {
            const float at = side == 0 ? lo[axis] : hi[axis];
            const int along = 2 - axis; // the face's horizontal direction
            Occluder face{{}, axis, at, side == 0 ? -1.0f : 1.0f};
            const float spanLow[2] = {lo[along], hi[along]};
            for (int corner = 0; corner < 4; ++corner) {
                face.corners[corner][axis] = at;
                face.corners[corner][along] = spanLow[corner == 1 || corner == 2 ? 1 : 0];
                face.corners[corner][1] = corner < 2 ? lo[1] : hi[1];
            }
            out.push_back(face);
        }
}

// The chunk of a shape: its column (by the cell it stands on) and its layer.
static size_t ChunkOf(int layer, float x, float z) {
    return static_cast<size_t>(ColumnOf(x, z) * kLayers + layer);
}

// Builds one chunk's mesh from its shapes, in the reference's order, and
// sets its box and faces. An empty chunk's mesh is left as it is: it is never
// called.
static void FillChunk(size_t chunk, const std::vector<PlacedShape>& shapes) {
    Chunk filled;
    for (const PlacedShape& shape : shapes) {
        GrowBounds(filled, shape.low, shape.high);
        AddOccludersOf(shape, filled.occluders);
    }
    if (!filled.empty)
        CompileChunk(chunk, shapes);
    chunks[chunk] = std::move(filled);
}

// A column's box: all its layers' boxes together.
static void BoundColumn(int column) {
    Chunk bounds;
    for (int layer = 0; layer < kLayers; ++layer) {
        const Chunk& c = chunks[static_cast<size_t>(column * kLayers + layer)];
        if (!c.empty)
            GrowBounds(bounds, c.low, c.high);
    }
    columns[static_cast<size_t>(column)] = std::move(bounds);
}

// The shapes of the chunks wanted[chunk], in the reference's order.
static std::vector<std::vector<PlacedShape>> ShapesOfChunks(const std::vector<bool>& wanted) {
    std::vector<std::vector<PlacedShape>> shapesOf(kChunkCount);
    ForEachWorldShape([&](int layer, CellShape shape, uint32_t tex, float x, float y, float z) {
        const size_t chunk = ChunkOf(layer, x, z);
        if (!wanted[chunk])
            return;
        PlacedShape placed{shape, tex, x, y, z, {}, {}};
        CellShapeBounds(shape, x, y, z, placed.low, placed.high);
        shapesOf[chunk].push_back(placed);
    });
    return shapesOf;
}

// The chunks into the chunk pool, the ground and fence into their own.
void WorldChunks::BuildChunks() {
    meshesBuilt = true;
    chunks.assign(kChunkCount, Chunk{});
    columns.assign(kColumnCount, Chunk{});
    const std::vector<std::vector<PlacedShape>> shapesOf =
        ShapesOfChunks(std::vector<bool>(kChunkCount, true));
    for (size_t chunk = 0; chunk < shapesOf.size(); ++chunk)
        FillChunk(chunk, shapesOf[chunk]);
    for (int column = 0; column < kColumnCount; ++column)
        BoundColumn(column);
    QuadMesh ground;
    AddGroundAndFence(ground);
    groundPool.Put(0, ground, {0});
}

// The reference's shapes in one batch, in its order, each placed in world
// coordinates instead of with a matrix of its own.
void WorldChunks::BuildOneList() {
    meshesBuilt = true;
    meshes.resize(1);
    AddGroundAndFence(meshes[0]);
    ForEachWorldShape([](int, CellShape shape, uint32_t tex, float x, float y, float z) {
        AddCellShape(meshes[0], shape, tex, x, y, z);
    });
    meshes[0].Upload();
}

// The whole town the way a simple program draws it: the ground and fence,
// then every shape of one texture after another, so a frame is a draw or two
// a texture, with nothing culled.
void WorldChunks::BuildWholeTown() {
    meshesBuilt = true;
    meshes.resize(1);
    AddGroundAndFence(meshes[0]);
    std::vector<PlacedShape> shapes;
    ForEachWorldShape([&](int, CellShape shape, uint32_t tex, float x, float y, float z) {
        shapes.push_back(PlacedShape{shape, tex, x, y, z, {}, {}});
    });
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const PlacedShape& a, const PlacedShape& b) { return a.tex < b.tex; });
    for (const PlacedShape& shape : shapes)
        AddCellShape(meshes[0], shape.shape, shape.tex, shape.x, shape.y, shape.z);
    meshes[0].Upload();
}

// The chunk meshes of one cell (column, row from 1) built again: the ground
// storey's and/or the upper storeys'.
void WorldChunks::RebuildChunksAt(int column, int row, bool groundStorey, bool upperStoreys) {
    const int chunkColumn = ColumnOf(CellX(column), CellZ(row));
    std::vector<bool> wanted(kChunkCount, false);
    for (int layer = groundStorey ? 0 : 1; layer < (upperStoreys ? kLayers : 1); ++layer)
        wanted[static_cast<size_t>(chunkColumn * kLayers + layer)] = true;
    const std::vector<std::vector<PlacedShape>> shapesOf = ShapesOfChunks(wanted);
    for (size_t chunk = 0; chunk < wanted.size(); ++chunk)
        if (wanted[chunk])
            FillChunk(chunk, shapesOf[chunk]);
    BoundColumn(chunkColumn);
}
