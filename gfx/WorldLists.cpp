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
//
// The meshes and chunks are built in gfx/WorldBuilding.cpp (sharing
// gfx/WorldChunks.h); this file keeps the way chosen, chooses what to build,
// gathers and draws a frame's chunks, and frees the meshes.
#include "gfx/WorldLists.h"

#include "gfx/CellShapes.h"
#include "gfx/CoarseDepth.h"
#include "gfx/DrawingLayer.h"
#include "gfx/FramePasses.h"
#include "gfx/Materials.h"
#include "gfx/Surroundings.h"
#include "gfx/WorldChunks.h"
#include "world/Grid.h"
#include "world/Levels.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace WorldChunks;

namespace WorldChunks {

// Drawn as one list or as the whole town: batch 0, the whole world.
std::vector<QuadMesh> meshes;
// The chunks' quads, drawn in a call or a few a frame whatever is in view,
// and the ground and fence on their own.
QuadPool chunkPool{QuadPool::Calls::One};
QuadPool groundPool;
bool meshesBuilt = false;
size_t chunkMeshesBuilt = 0;
std::vector<Chunk> chunks;  // column * kLayers + layer
std::vector<Chunk> columns; // each column's layers together (no occluders)

} // namespace WorldChunks

static WorldDrawing drawing = WorldDrawing::Chunks;
static WorldDrawing builtWay = WorldDrawing::ShapeByShape; // what the meshes hold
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

WorldDrawing WorldDrawingFromEnvironment(WorldDrawing otherwise) {
    const char* wanted = std::getenv("TOLVARA_WORLD_REFERENCE");
    if (wanted == nullptr || *wanted == '\0')
        return otherwise;
    const std::string name = wanted;
    if (name == "whole")
        return WorldDrawing::WholeTown;
    if (name == "one-list")
        return WorldDrawing::OneList;
    std::fprintf(stderr, "tolvara: TOLVARA_WORLD_REFERENCE=%s is neither whole nor one-list\n",
                 wanted);
    return otherwise;
}

// ---- The world's shapes one by one -----------------------------------------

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
    RebuildChunksAt(column, row, groundStorey, upperStoreys);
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
