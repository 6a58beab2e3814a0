// CellShapes: the four shapes drawn at the cells of the levels.
#include "gfx/CellShapes.h"

#include "gfx/DrawingLayer.h"
#include "gfx/Projection.h"
#include "world/Viewer.h"

// ---- Cell shapes -----------------------------------------------------------

static constexpr float kHalfCell = 3.0f;   // a cell is 6 x 6 units, a storey 6 high
static constexpr float kLowBoxTop = -1.0f; // rails and parapets are 2 units high
static constexpr float kTileLift = 0.1f;   // floor tiles clear the ground square
static constexpr float kSlabLift = 6.0f;   // a slab lies at the top of its storey

// A shape's quads: up to four, each four corners counter-clockwise from the
// side it is seen from.
struct ShapeCorners {
    DrawVertex corners[16];
    size_t quadCount = 0;
};

// Where a shape's corners go: the item's place when building the world,
// nothing when the model-view matrix has already been moved there.
struct Offset {
    float x, y, z;
};
static constexpr Offset kInPlace{0.0f, 0.0f, 0.0f};

static void Corner(ShapeCorners& out, size_t& n, float s, float t, float x, float y, float z,
                   Offset at) {
    out.corners[n++] = DrawVertex{x + at.x, y + at.y, z + at.z, s, t};
}

// The four side faces of a cell from the floor up to top, counter-clockwise
// from outside, each showing the whole texture upright.
static void SideFaceQuads(ShapeCorners& out, float top, Offset at) {
    const float h = kHalfCell;
    size_t n = 0;
    Corner(out, n, 0, 1, -h, top, h, at); // front
    Corner(out, n, 0, 0, -h, -h, h, at);
    Corner(out, n, 1, 0, h, -h, h, at);
    Corner(out, n, 1, 1, h, top, h, at);
    Corner(out, n, 1, 1, -h, top, -h, at); // back
    Corner(out, n, 0, 1, h, top, -h, at);
    Corner(out, n, 0, 0, h, -h, -h, at);
    Corner(out, n, 1, 0, -h, -h, -h, at);
    Corner(out, n, 0, 1, -h, top, -h, at); // left
    Corner(out, n, 0, 0, -h, -h, -h, at);
    Corner(out, n, 1, 0, -h, -h, h, at);
    Corner(out, n, 1, 1, -h, top, h, at);
    Corner(out, n, 1, 1, h, top, -h, at); // right
    Corner(out, n, 0, 1, h, top, h, at);
    Corner(out, n, 0, 0, h, -h, h, at);
    Corner(out, n, 1, 0, h, -h, -h, at);
    out.quadCount = 4;
}

static void FloorTileQuad(ShapeCorners& out, Offset at) {
    const float h = kHalfCell;
    size_t n = 0;
    Corner(out, n, 0, 1, -h, -h, -h, at); // faces up
    Corner(out, n, 0, 0, -h, -h, h, at);
    Corner(out, n, 1, 0, h, -h, h, at);
    Corner(out, n, 1, 1, h, -h, -h, at);
    out.quadCount = 1;
}

static void SlabQuad(ShapeCorners& out, Offset at) {
    const float h = kHalfCell;
    size_t n = 0;
    Corner(out, n, 0, 1, -h, -h, h, at); // faces down: a ceiling, culled from above
    Corner(out, n, 0, 0, -h, -h, -h, at);
    Corner(out, n, 1, 0, h, -h, -h, at);
    Corner(out, n, 1, 1, h, -h, h, at);
    out.quadCount = 1;
}

// How far a shape's cell sits above the item's base.
static float LiftOf(CellShape shape) {
    switch (shape) {
    case CellShape::FloorTile:
        return kTileLift;
    case CellShape::Slab:
        return kSlabLift;
    case CellShape::Box:
    case CellShape::LowBox:
        break;
    }
    return 0.0f;
}

static ShapeCorners ShapeQuads(CellShape shape, Offset at) {
    ShapeCorners out;
    switch (shape) {
    case CellShape::Box:
        SideFaceQuads(out, kHalfCell, at);
        break;
    case CellShape::LowBox:
        // The whole texture squeezed into the 2 units.
        SideFaceQuads(out, kLowBoxTop, at);
        break;
    case CellShape::FloorTile:
        FloorTileQuad(out, at);
        break;
    case CellShape::Slab:
        SlabQuad(out, at);
        break;
    }
    return out;
}

// Each shape drawn on its own rebuilds the model-view matrix from the view
// angles and the viewer translation, moved to the item.
void DrawCellShape(CellShape shape, uint32_t tex, float x, float y, float z) {
    const ShapeCorners quads = ShapeQuads(shape, kInPlace);
    SetModelViewMatrix(
        TranslatedMatrix(ViewRotationMatrix(), PosX + x, PosY + y + LiftOf(shape), PosZ + z));
    UseShading(Shading::Texture, tex);
    DrawQuads(quads.corners, quads.quadCount);
}

void DrawBox(uint32_t tex, float x, float y, float z) {
    DrawCellShape(CellShape::Box, tex, x, y, z);
}

void DrawLowBox(uint32_t tex, float x, float y, float z) {
    DrawCellShape(CellShape::LowBox, tex, x, y, z);
}

void DrawFloorTile(uint32_t tex, float x, float y, float z) {
    DrawCellShape(CellShape::FloorTile, tex, x, y, z);
}

void DrawSlab(uint32_t tex, float x, float y, float z) {
    DrawCellShape(CellShape::Slab, tex, x, y, z);
}

void AddCellShape(QuadMesh& mesh, CellShape shape, uint32_t tex, float x, float y, float z) {
    const ShapeCorners quads = ShapeQuads(shape, Offset{x, y + LiftOf(shape), z});
    for (size_t q = 0; q < quads.quadCount; ++q)
        mesh.AddQuad(tex, &quads.corners[q * 4]);
}

void CellShapeBounds(CellShape shape, float x, float y, float z, float low[3], float high[3]) {
    const float h = kHalfCell;
    const float base = y + LiftOf(shape) - h;
    float top = base; // the flat shapes
    if (shape == CellShape::Box)
        top = y + h;
    else if (shape == CellShape::LowBox)
        top = y + kLowBoxTop;
    low[0] = x - h;
    low[1] = base;
    low[2] = z - h;
    high[0] = x + h;
    high[1] = top;
    high[2] = z + h;
}
