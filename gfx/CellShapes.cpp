// CellShapes: the four shapes drawn at the cells of the levels.
#include "gfx/CellShapes.h"

#include "gfx/Projection.h"
#include "world/Viewer.h"

#include <GL/gl.h>

// ---- Cell shapes -----------------------------------------------------------

static constexpr float kHalfCell = 3.0f;   // a cell is 6 x 6 units, a storey 6 high
static constexpr float kLowBoxTop = -1.0f; // rails and parapets are 2 units high
static constexpr float kTileLift = 0.1f;   // floor tiles clear the ground square
static constexpr float kSlabLift = 6.0f;   // a slab lies at the top of its storey

// What every cell shape starts with: the model-view matrix rebuilt from the
// view angles and the viewer translation, moved to the item, and its texture.
static void BeginCellShape(uint32_t tex, float x, float y, float z, float lift) {
    LoadViewRotation();
    glTranslatef(PosX + x, PosY + y + lift, PosZ + z);
    glBindTexture(GL_TEXTURE_2D, tex);
}

// Where a shape's corners go: the item's place when building lists, nothing
// when the model-view matrix has already been moved there.
struct Offset {
    float x, y, z;
};
static constexpr Offset kInPlace{0.0f, 0.0f, 0.0f};

static void Corner(float s, float t, float x, float y, float z, Offset at) {
    glTexCoord2f(s, t);
    glVertex3f(x + at.x, y + at.y, z + at.z);
}

// The four side faces of a cell from the floor up to top, counter-clockwise
// from outside, each showing the whole texture upright.
static void SideFaceQuads(float top, Offset at) {
    const float h = kHalfCell;
    glNormal3f(0.0f, 0.0f, 1.0f); // front
    Corner(0, 1, -h, top, h, at);
    Corner(0, 0, -h, -h, h, at);
    Corner(1, 0, h, -h, h, at);
    Corner(1, 1, h, top, h, at);
    glNormal3f(0.0f, 0.0f, -1.0f); // back
    Corner(1, 1, -h, top, -h, at);
    Corner(0, 1, h, top, -h, at);
    Corner(0, 0, h, -h, -h, at);
    Corner(1, 0, -h, -h, -h, at);
    glNormal3f(-1.0f, 0.0f, 0.0f); // left
    Corner(0, 1, -h, top, -h, at);
    Corner(0, 0, -h, -h, -h, at);
    Corner(1, 0, -h, -h, h, at);
    Corner(1, 1, -h, top, h, at);
    glNormal3f(1.0f, 0.0f, 0.0f); // right
    Corner(1, 1, h, top, -h, at);
    Corner(0, 1, h, top, h, at);
    Corner(0, 0, h, -h, h, at);
    Corner(1, 0, h, -h, -h, at);
}

static void FloorTileQuad(Offset at) {
    const float h = kHalfCell;
    glNormal3f(0.0f, 0.0f, 1.0f);
    Corner(0, 1, -h, -h, -h, at); // faces up
    Corner(0, 0, -h, -h, h, at);
    Corner(1, 0, h, -h, h, at);
    Corner(1, 1, h, -h, -h, at);
}

static void SlabQuad(Offset at) {
    const float h = kHalfCell;
    glNormal3f(0.0f, 0.0f, -1.0f);
    Corner(0, 1, -h, -h, h, at); // faces down: a ceiling, culled from above
    Corner(0, 0, -h, -h, -h, at);
    Corner(1, 0, h, -h, -h, at);
    Corner(1, 1, h, -h, h, at);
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

static void ShapeQuads(CellShape shape, Offset at) {
    switch (shape) {
    case CellShape::Box:
        SideFaceQuads(kHalfCell, at);
        break;
    case CellShape::LowBox:
        // The whole texture squeezed into the 2 units.
        SideFaceQuads(kLowBoxTop, at);
        break;
    case CellShape::FloorTile:
        FloorTileQuad(at);
        break;
    case CellShape::Slab:
        SlabQuad(at);
        break;
    }
}

void DrawCellShape(CellShape shape, uint32_t tex, float x, float y, float z) {
    BeginCellShape(tex, x, y, z, LiftOf(shape));
    glBegin(GL_QUADS);
    ShapeQuads(shape, kInPlace);
    glEnd();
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

void EmitCellShape(CellShape shape, float x, float y, float z) {
    ShapeQuads(shape, Offset{x, y + LiftOf(shape), z});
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
