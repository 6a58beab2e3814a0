// myFunctions: the four cell shapes, the viewer's placement and the level-two file.
#include "world/myFunctions.h"

#include "world/MapandVars.h"

#include <GL/gl.h>

// ---- Cell shapes -----------------------------------------------------------

static constexpr float kHalfCell = 3.0f;   // a cell is 6 x 6 units, a storey 6 high
static constexpr float kLowBoxTop = -1.0f; // rails and parapets are 2 units high
static constexpr float kTileLift = 0.1f;   // floor tiles clear the ground square
static constexpr float kSlabLift = 6.0f;   // a slab lies at the top of its storey

void LoadViewRotation() {
    glLoadIdentity();
    glRotatef(Pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(Yaw, 0.0f, 1.0f, 0.0f);
}

// What every cell shape starts with: the model-view matrix rebuilt from the
// view angles and the viewer translation, moved to the item, and its texture.
static void BeginCellShape(uint32_t tex, float x, float y, float z, float lift) {
    LoadViewRotation();
    glTranslatef(PosX + x, PosY + y + lift, PosZ + z);
    glBindTexture(GL_TEXTURE_2D, tex);
}

static void Corner(float s, float t, float x, float y, float z) {
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// The four side faces of a cell from the floor up to top, counter-clockwise
// from outside, each showing the whole texture upright.
static void DrawSideFaces(float top) {
    const float h = kHalfCell;
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f); // front
    Corner(0, 1, -h, top, h);
    Corner(0, 0, -h, -h, h);
    Corner(1, 0, h, -h, h);
    Corner(1, 1, h, top, h);
    glNormal3f(0.0f, 0.0f, -1.0f); // back
    Corner(1, 1, -h, top, -h);
    Corner(0, 1, h, top, -h);
    Corner(0, 0, h, -h, -h);
    Corner(1, 0, -h, -h, -h);
    glNormal3f(-1.0f, 0.0f, 0.0f); // left
    Corner(0, 1, -h, top, -h);
    Corner(0, 0, -h, -h, -h);
    Corner(1, 0, -h, -h, h);
    Corner(1, 1, -h, top, h);
    glNormal3f(1.0f, 0.0f, 0.0f); // right
    Corner(1, 1, h, top, -h);
    Corner(0, 1, h, top, h);
    Corner(0, 0, h, -h, h);
    Corner(1, 0, h, -h, -h);
    glEnd();
}

void DrawBox(uint32_t tex, float x, float y, float z) {
    BeginCellShape(tex, x, y, z, 0.0f);
    DrawSideFaces(kHalfCell);
}

void DrawLowBox(uint32_t tex, float x, float y, float z) {
    BeginCellShape(tex, x, y, z, 0.0f);
    // The whole texture squeezed into the 2 units.
    DrawSideFaces(kLowBoxTop);
}

void DrawFloorTile(uint32_t tex, float x, float y, float z) {
    BeginCellShape(tex, x, y, z, kTileLift);
    const float h = kHalfCell;
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    Corner(0, 1, -h, -h, -h); // faces up
    Corner(0, 0, -h, -h, h);
    Corner(1, 0, h, -h, h);
    Corner(1, 1, h, -h, -h);
    glEnd();
}

void DrawSlab(uint32_t tex, float x, float y, float z) {
    BeginCellShape(tex, x, y, z, kSlabLift);
    const float h = kHalfCell;
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, -1.0f);
    Corner(0, 1, -h, -h, h); // faces down: a ceiling, culled from above
    Corner(0, 0, -h, -h, -h);
    Corner(1, 0, h, -h, -h);
    Corner(1, 1, h, -h, h);
    glEnd();
}

// ---- Viewer and level two --------------------------------------------------

void PlaceViewer(int32_t column, int32_t row) {
    PosX = 66.0f - 6.0f * static_cast<float>(column);
    PosZ = 66.0f - 6.0f * static_cast<float>(row);
    PosY = 0.0f;
}

void AddLevelTwoCell(int column, int row, char letter) {
    TMapItem item{CellX(column), 0.0f, CellZ(row), 0};
    switch (letter) {
    case 'T':
        AppendItem(Slabs, SlabCount, item);
        break;
    case 'V':
        item.Tex = TexMuro02;
        AppendItem(Rails, RailCount, item);
        break;
    case 'L':
        item.Tex = TexMuro02;
        AppendItem(Towers, TowerCount, item);
        break;
    case 'Z':
        item.Tex = TexMuro01;
        AppendItem(Towers, TowerCount, item);
        break;
    default:
        break; // every other character is an empty cell
    }
}

void ReadLevelTwo(const std::string& path) {
    SlabCount = 0;
    RailCount = 0;
    TowerCount = 0;
    ReadLevelGrid(path, AddLevelTwoCell);
}
