// Minimap: the top-left map overlay.
#include "gfx/Minimap.h"

#include "gfx/DrawingLayer.h"
#include "gfx/Projection.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <vector>

// Draws the map in its own pixels, which MinimapScale makes one or more window pixels wide. The
// size of the map area follows from that scale, and BeginMapPass has to set the projection and
// culling before DrawMinimap places the arrow and the walls. Both are measured from the same
// origin near the top-left corner.
static constexpr float kWallPointSize = 6.0f;
static constexpr float kWallGrey = 0.8f;
static constexpr float kArrowHalfLength = 4.0f;
static constexpr float kArrowHalfWidth = 2.5f;

int32_t MinimapScale() {
    const float shorter = static_cast<float>(std::min(ScreenWidth, ScreenHeight));
    int32_t scale = std::max(OverlayScale, 1);
    // With a shorter side of 1700 the limit is 510: a scale of 3 needs 720 and is lowered, 2 needs
    // 480 and stays.
    while (scale > 1 && kMapExtent * static_cast<float>(scale) > kMapMostOfView * shorter)
        --scale;
    return scale;
}

int32_t MapAreaWidth() {
    return ScreenWidth / MinimapScale();
}

int32_t MapAreaHeight() {
    return ScreenHeight / MinimapScale();
}

void BeginMapPass(int32_t width, int32_t height) {
    LoadMapProjection(width, height);
    SetModelViewMatrix(IdentityMatrix());
    CullFrontFaces(true);
}

// Each wall's point is the square of pixels a point of that size covers,
// wound clockwise like the arrow: the map pass culls front faces.
void DrawMinimap() {
    // The height of the world origin with y up: 537 in an area 600 high. A wall at Z = 10 then
    // lies at 527, further down.
    const float mapTop = static_cast<float>(MapAreaHeight()) - kMapOrigin;
    UseShading(Shading::Colour);
    SetDrawColour(1.0f, 0.0f, 0.0f);
    // PosX and PosZ hold the eye's position negated, hence signs opposite to the walls'. The turn
    // is applied before the move, so the arrow spins about its own centre.
    SetModelViewMatrix(MultiplyMatrices(
        TranslatedMatrix(IdentityMatrix(), kMapOrigin - PosX, mapTop + PosZ, kMapDepth),
        RotationMatrix(-Yaw, 0.0f, 0.0f, 1.0f)));
    const DrawVertex arrow[3] = {{0.0f, kArrowHalfLength, 0.0f, 0.0f, 0.0f},
                                 {kArrowHalfWidth, -kArrowHalfLength, 0.0f, 0.0f, 0.0f},
                                 {-kArrowHalfWidth, -kArrowHalfLength, 0.0f, 0.0f, 0.0f}};
    DrawTriangles(arrow, 3);

    // The walls' corners are already in map pixels; the arrow's matrix would carry them along with
    // the viewer.
    SetModelViewMatrix(IdentityMatrix());
    SetDrawColour(kWallGrey, kWallGrey, kWallGrey);
    std::vector<DrawVertex> squares;
    const float h = kWallPointSize / 2.0f;
    // Bounded by both the count and the vector's size, so a count that is too large cannot index
    // past the end.
    for (int32_t i = 0; i < WallCount && static_cast<size_t>(i) < Walls.size(); ++i) {
        const TMapItem& wall = Walls[static_cast<size_t>(i)];
        const float x = kMapOrigin + wall.X, y = mapTop - wall.Z;
        const DrawVertex corners[4] = {{x - h, y - h, kMapDepth, 0.0f, 0.0f},
                                       {x - h, y + h, kMapDepth, 0.0f, 0.0f},
                                       {x + h, y + h, kMapDepth, 0.0f, 0.0f},
                                       {x + h, y - h, kMapDepth, 0.0f, 0.0f}};
        squares.insert(squares.end(), corners, corners + 4);
    }
    DrawQuads(squares.data(), squares.size() / 4);
    SetDrawColour(1.0f, 1.0f, 1.0f);
}
