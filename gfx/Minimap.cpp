// Minimap: the top-left map overlay.
#include "gfx/Minimap.h"

#include "gfx/DrawingLayer.h"
#include "gfx/Projection.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <vector>

static constexpr float kWallPointSize = 6.0f;
static constexpr float kWallGrey = 0.8f;
static constexpr float kArrowHalfLength = 4.0f;
static constexpr float kArrowHalfWidth = 2.5f;

int32_t MinimapScale() {
    const float shorter = static_cast<float>(std::min(ScreenWidth, ScreenHeight));
    int32_t scale = std::max(OverlayScale, 1);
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

// Each point is the square of pixels a point of that size covers, wound
// clockwise like the arrow: the map pass culls front faces. The points are
// the items of the lists the piece table (world/Grid.h) shows on the map (the
// walls), in the lists' order.
void DrawMinimap() {
    const float mapTop = static_cast<float>(MapAreaHeight()) - kMapOrigin;
    UseShading(Shading::Colour);
    SetDrawColour(1.0f, 0.0f, 0.0f);
    SetModelViewMatrix(MultiplyMatrices(
        TranslatedMatrix(IdentityMatrix(), kMapOrigin - PosX, mapTop + PosZ, kMapDepth),
        RotationMatrix(-Yaw, 0.0f, 0.0f, 1.0f)));
    const DrawVertex arrow[3] = {{0.0f, kArrowHalfLength, 0.0f, 0.0f, 0.0f},
                                 {kArrowHalfWidth, -kArrowHalfLength, 0.0f, 0.0f, 0.0f},
                                 {-kArrowHalfWidth, -kArrowHalfLength, 0.0f, 0.0f, 0.0f}};
    DrawTriangles(arrow, 3);

    SetModelViewMatrix(IdentityMatrix());
    SetDrawColour(kWallGrey, kWallGrey, kWallGrey);
    std::vector<DrawVertex> squares;
    const float h = kWallPointSize / 2.0f;
    for (ItemList list : kItemLists) {
        if (!ListOnMinimap(list))
            continue;
        const ItemListRef items = ItemsOf(list);
        for (int32_t i = 0; i < items.count && static_cast<size_t>(i) < items.items.size(); ++i) {
            const TMapItem& item = items.items[static_cast<size_t>(i)];
            const float x = kMapOrigin + item.X, y = mapTop - item.Z;
            const DrawVertex corners[4] = {{x - h, y - h, kMapDepth, 0.0f, 0.0f},
                                           {x - h, y + h, kMapDepth, 0.0f, 0.0f},
                                           {x + h, y + h, kMapDepth, 0.0f, 0.0f},
                                           {x + h, y - h, kMapDepth, 0.0f, 0.0f}};
            squares.insert(squares.end(), corners, corners + 4);
        }
    }
    DrawQuads(squares.data(), squares.size() / 4);
    SetDrawColour(1.0f, 1.0f, 1.0f);
}
