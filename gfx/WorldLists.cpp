// WorldLists: the static world in vertex buffers, in chunks culled to the view.
//
// The world is cut into square columns of kChunkCells x kChunkCells cells,
// and each column into layers: the ground storey and the four storeys above.
// Each such chunk has one mesh holding its shapes in runs of one texture, and
// a bounding box. A frame draws the ground
// and fence from a mesh of their own, then the columns that touch the view
// frustum nearest first, in each the layers from the ground up that touch it
// too: with near surfaces drawn first, the depth test turns away hidden
// pixels before they are textured, which is where a software renderer spends
// its time. Better still, a chunk that the faces of the chunks drawn before
// it hide completely is not drawn at all (gfx/CoarseDepth keeps a coarse,
// conservative picture of their depth): where the eye stands among walls,
// most of the world is out of sight.
//
// The picture is the reference's. Where two surfaces meet, the 16-bit depth
// buffer can hold equal values for both, and the one drawn first keeps the
// pixel; so the reference's order is kept wherever it decides such a pixel:
// the ground and fence first, the storeys from the ground up, and within a
// chunk the order of a floor tile or slab and a box that meet along an edge.
// Every other shape is free to join the run of its texture, so that a chunk
// binds each texture a few times rather than once a shape: a software
// renderer pays for every change of texture.
#include "gfx/WorldLists.h"

#include "gfx/CellShapes.h"
#include "gfx/CoarseDepth.h"
#include "gfx/DrawingLayer.h"
#include "gfx/FramePasses.h"
#include "gfx/Materials.h"
#include "gfx/Surroundings.h"
#include "world/Grid.h"
#include "world/Levels.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cmath>
#include <vector>

static constexpr int kChunkCells = 8;
static constexpr int kChunksPerSide = (kLevelColumns + kChunkCells - 1) / kChunkCells;
static constexpr int kColumnCount = kChunksPerSide * kChunksPerSide;
static constexpr float kStoreyHeight = 6.0f;
static constexpr int kStoreys = 4;
static constexpr int kTowerFullStoreys = 3;  // then a parapet on the top slab
static constexpr int kLayers = 1 + kStoreys; // the ground storey, then the storeys above
static constexpr int kChunkCount = kColumnCount * kLayers;
// Only the faces of columns this close to the eye go into the coarse depth:
// near faces do nearly all the hiding, and in an open town the far ones cost
// more time than the chunks they hide would have.
static constexpr double kOccludingReach = kChunkCells * double{kCellSize};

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

static WorldDrawing drawing = WorldDrawing::Chunks;
static WorldDrawing builtWay = WorldDrawing::ShapeByShape; // what the meshes hold
// Drawn as one list or as the whole town: batch 0, the whole world.
static std::vector<QuadMesh> meshes;
// The chunks' quads, drawn in a call or a few a frame whatever is in view,
// and the ground and fence on their own.
static QuadPool chunkPool{QuadPool::Calls::One};
static QuadPool groundPool;
static bool meshesBuilt = false;
static size_t chunkMeshesBuilt = 0;
static std::vector<Chunk> chunks;  // column * kLayers + layer
static std::vector<Chunk> columns; // each column's layers together (no occluders)
static CoarseDepth coarseDepth;

size_t ChunkMeshesBuilt() {
    return chunkMeshesBuilt;
}

size_t LastChunkDrawCalls() {
    return chunkPool.LastDrawCount();
}

void SetWorldDrawing(WorldDrawing way) {
    drawing = way;
}

WorldDrawing CurrentWorldDrawing() {
    return drawing;
}

// ---- The world's shapes ----------------------------------------------------

// Calls visit(layer, shape, tex, x, y, z) for every cell shape of the world,
// in the order the frame has always drawn them: walls and floor tiles (layer
// 0), then four storeys (layers 1 to 4) of slabs, rails and towers. Each level-two item repeats on
// four storeys; what stands on a storey's slab starts one storey height above the slab's own
// offset.
template <typename Visit> static void ForEachWorldShape(Visit visit) {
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

// Whether there are batches to draw.
static bool BatchesBuilt() {
    return meshesBuilt;
}

// Draws batch n.
static void CallBatch(size_t n) {
    if (n < meshes.size())
        meshes[n].Draw();
}

// The reference: the ground and fence, then every shape on its own, each
// rebuilding the model-view matrix from the view angles and the viewer.
static void DrawShapeByShape() {
    DrawGroundAndFence();
    SetDrawColour(1.0f, 1.0f, 1.0f);
    ForEachWorldShape([](int, CellShape shape, uint32_t tex, float x, float y, float z) {
        DrawCellShape(shape, tex, x, y, z);
    });
}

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
static void BuildChunks() {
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
static void BuildOneList() {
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
static void BuildWholeTown() {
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

void BuildWorldLists() {
    FreeWorldLists();
    builtWay = drawing;
    if (drawing == WorldDrawing::Chunks)
        BuildChunks();
    else if (drawing == WorldDrawing::OneList)
        BuildOneList();
    else if (drawing == WorldDrawing::WholeTown)
        BuildWholeTown();
}

void RebuildWorldListsAt(int column, int row, bool groundStorey, bool upperStoreys) {
    if (drawing == WorldDrawing::ShapeByShape && builtWay == drawing)
        return; // drawn from the item lists themselves
    if (drawing != WorldDrawing::Chunks || builtWay != WorldDrawing::Chunks || !BatchesBuilt()) {
        BuildWorldLists();
        return;
    }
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

// ---- Drawing ---------------------------------------------------------------

struct Plane {
    double a, b, c, d; // a point p is on the inner side when a px + b py + c pz + d >= 0
};

// The product of the projection and model-view matrices (both column-major,
// as GL keeps them): world coordinates to clip coordinates.
static void ClipMatrix(const GLfloat projection[16], const GLfloat modelView[16], double clip[16]) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(projection[k * 4 + row]) * modelView[column * 4 + k];
            clip[column * 4 + row] = sum;
        }
}

// The six planes of the view frustum in world coordinates.
static void FrustumPlanes(const double clip[16], Plane planes[6]) {
    auto row = [&](int r, int c) { return clip[c * 4 + r]; };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1.0 : -1.0;
            planes[axis * 2 + side] =
                Plane{row(3, 0) + sign * row(axis, 0), row(3, 1) + sign * row(axis, 1),
                      row(3, 2) + sign * row(axis, 2), row(3, 3) + sign * row(axis, 3)};
        }
}

// False only when the whole box lies outside one plane. A NaN plane (a window
// of height 0) keeps everything; GL then draws nothing anyway.
static bool TouchesFrustum(const Chunk& chunk, const Plane planes[6]) {
    for (int n = 0; n < 6; ++n) {
        const Plane& p = planes[n];
        // The corner furthest along the plane's normal.
        const double x = p.a > 0 ? chunk.high[0] : chunk.low[0];
        const double y = p.b > 0 ? chunk.high[1] : chunk.low[1];
        const double z = p.c > 0 ? chunk.high[2] : chunk.low[2];
        if (p.a * x + p.b * y + p.c * z + p.d < 0.0)
            return false;
    }
    return true;
}

// The squared distance from a point to a chunk's box.
static double DistanceSquared(const Chunk& chunk, const double point[3]) {
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double nearest = std::clamp(point[axis], static_cast<double>(chunk.low[axis]),
                                          static_cast<double>(chunk.high[axis]));
        sum += (point[axis] - nearest) * (point[axis] - nearest);
    }
    return sum;
}

// Whether the drawing state lets a drawn face hide what lies behind it (as
// the drawing layer keeps it: depth tested and written, no blending, back
// faces culled). Then starts the frame's coarse depth.
static bool StartOcclusion(const double clip[16]) {
    if (!DrawnFacesHide())
        return false;
    coarseDepth.Begin(ViewportWidth(), ViewportHeight(), clip);
    return true;
}

// A drawn chunk's faces that the eye sees from the front, into the coarse depth.
static void AddOccluders(const Chunk& chunk, const double eye[3]) {
    for (const Occluder& face : chunk.occluders) {
        if (face.outward * (eye[face.axis] - static_cast<double>(face.at)) > 1e-3)
            coarseDepth.AddOccluder(face.corners);
    }
}

static void DrawChunks() {
    GLfloat projection[16], modelView[16];
    std::copy(ProjectionMatrix().m, ProjectionMatrix().m + 16, projection);
    std::copy(ModelViewMatrix().m, ModelViewMatrix().m + 16, modelView);
    double clip[16];
    ClipMatrix(projection, modelView, clip);
    Plane planes[6];
    FrustumPlanes(clip, planes);
    // The eye: the model-view matrix is a rotation R and a translation t, so
    // the eye sits at -R^T t.
    double eye[3];
    for (int axis = 0; axis < 3; ++axis)
        eye[axis] = -(static_cast<double>(modelView[axis * 4 + 0]) * modelView[12] +
                      static_cast<double>(modelView[axis * 4 + 1]) * modelView[13] +
                      static_cast<double>(modelView[axis * 4 + 2]) * modelView[14]);

    struct InView {
        double distance;
        int column;
    };
    InView inView[kColumnCount];
    int count = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        const Chunk& c = columns[static_cast<size_t>(column)];
        if (!c.empty && TouchesFrustum(c, planes))
            inView[count++] = InView{DistanceSquared(c, eye), column};
    }
    std::sort(inView, inView + count, [](const InView& a, const InView& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.column < b.column);
    });
    SetDrawColour(1.0f, 1.0f, 1.0f);
    const bool occluding = StartOcclusion(clip);
    for (int n = 0; n < count && (FramePasses & kPassChunks) != 0; ++n)
        for (int layer = 0; layer < kLayers; ++layer) {
            const int chunk = inView[n].column * kLayers + layer;
            const Chunk& c = chunks[static_cast<size_t>(chunk)];
            if (c.empty || !TouchesFrustum(c, planes))
                continue;
            if (occluding && coarseDepth.Hides(c.low, c.high))
                continue;
            chunkPool.Gather(static_cast<size_t>(chunk));
            if (occluding && inView[n].distance < kOccludingReach * kOccludingReach)
                AddOccluders(c, eye);
        }
    // The ground and fence last, where the depth test turns away every pixel
    // the chunks cover before it is textured. The reference draws them first
    // and so keeps them where a chunk's surface meets them at the same depth;
    // passing on equal depth here keeps exactly those pixels too.
    chunkPool.DrawGathered();
    const bool equalBefore = DepthPassesEqual();
    SetDepthPassesEqual(true);
    if ((FramePasses & kPassGround) != 0) {
        groundPool.Gather(0);
        groundPool.DrawGathered();
    }
    SetDepthPassesEqual(equalBefore);
}

void DrawWorldLists() {
    if (drawing == WorldDrawing::ShapeByShape) {
        DrawShapeByShape();
        return;
    }
    if (!BatchesBuilt() || builtWay != drawing)
        return; // nothing built this way yet
    switch (drawing) {
    case WorldDrawing::OneList:
    case WorldDrawing::WholeTown:
        CallBatch(0);
        break;
    case WorldDrawing::Chunks:
        DrawChunks();
        break;
    case WorldDrawing::ShapeByShape:
        break;
    }
}

// ---- Shut-down -------------------------------------------------------------

void FreeWorldLists() {
    for (QuadMesh& mesh : meshes)
        mesh.Free();
    meshes.clear();
    chunkPool.Free();
    groundPool.Free();
    FreeSky();
    meshesBuilt = false;
    builtWay = WorldDrawing::ShapeByShape;
    chunks.clear();
    columns.clear();
}
