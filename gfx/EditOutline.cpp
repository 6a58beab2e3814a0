// EditOutline: the yellow outlines of the cell edit mode points at.
//
// The world's outline is a box of one storey around the cell, drawn as lines
// two pixels wide (a one-pixel line drawn again one pixel over: GL ES and
// WebGL promise no wider line). It stays just clear of every surface near
// it, so that none of them hides it: its floor square a little above the
// ground and a floor tile (or just under the slabs, for the storeys above),
// its sides a little outside a wall's faces or inside a ground cell's edges,
// and inside the fence.
#include "gfx/EditOutline.h"

#include "gfx/DrawingLayer.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"
#include "world/Grid.h"
#include "world/Viewer.h"

#include <algorithm>

static constexpr float kOutlineColour[3] = {1.0f, 1.0f, 0.0f};
static constexpr float kOutlineMargin = 0.05f; // clear of the faces it outlines
static constexpr float kOutlineLift = 0.15f;   // above the ground and a floor tile on it
static constexpr float kMapOutlineHalf = 4.0f; // pixels: around the wall's 6-pixel point
static constexpr float kStoreyHeight = kStoreyTopY - kGroundY;

OutlineBox EditOutlineBox(int column, int row, bool groundStorey, bool face) {
    const float x = CellX(column), z = CellZ(row);
    const float h = kCellSize / 2.0f + (face ? kOutlineMargin : -kOutlineMargin);
    // The ground storey's box stands on the ground; the storeys' above hangs
    // just under the slabs at the top of the ground storey, where a slab seen
    // from below does not cover it, and reaches one storey up.
    const float low = groundStorey ? kGroundY + kOutlineLift : kStoreyTopY - kOutlineMargin;
    const float high = low + kStoreyHeight - kOutlineLift - kOutlineMargin;
    // The fence stands on the grid's edge facing in: a line beyond it is hidden.
    const float inLow = kGridLow + kOutlineMargin;
    const float inHigh = kGridLow + kCellSize * kLevelColumns - kOutlineMargin;
    auto inside = [&](float at) { return std::clamp(at, inLow, inHigh); };
    return OutlineBox{{inside(x - h), low, inside(z - h)}, {inside(x + h), high, inside(z + h)}};
}

// The two-pixel line's second pass, one pixel right and up.
static constexpr float kWideLineShifts[2][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};

void DrawEditOutline(int column, int row, bool groundStorey, bool face) {
    const OutlineBox box = EditOutlineBox(column, row, groundStorey, face);
    const float xs[2] = {box.low[0], box.high[0]}, ys[2] = {box.low[1], box.high[1]},
                zs[2] = {box.low[2], box.high[2]};
    DrawVertex ends[24];
    size_t n = 0;
    auto end = [&](float x, float y, float z) { ends[n++] = DrawVertex{x, y, z, 0.0f, 0.0f}; };
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            end(xs[a], ys[b], zs[0]); // along Z
            end(xs[a], ys[b], zs[1]);
            end(xs[0], ys[a], zs[b]); // along X
            end(xs[1], ys[a], zs[b]);
            end(xs[a], ys[0], zs[b]); // upright
            end(xs[a], ys[1], zs[b]);
        }
    SetModelViewMatrix(ViewMatrix());
    UseShading(Shading::Colour);
    SetDrawColour(kOutlineColour[0], kOutlineColour[1], kOutlineColour[2]);
    for (const auto& shift : kWideLineShifts) {
        SetPixelShift(shift[0], shift[1], ScreenWidth, ScreenHeight);
        DrawLines(ends, n);
    }
    SetPixelShift(0.0f, 0.0f, ScreenWidth, ScreenHeight);
    SetDrawColour(1.0f, 1.0f, 1.0f);
}

void DrawEditMapOutline(int column, int row) {
    const float x = kMapOrigin + CellX(column);
    const float y = static_cast<float>(MapAreaHeight()) - kMapOrigin - CellZ(row);
    const float h = kMapOutlineHalf;
    const DrawVertex corners[4] = {{x - h, y - h, kMapDepth, 0.0f, 0.0f},
                                   {x + h, y - h, kMapDepth, 0.0f, 0.0f},
                                   {x + h, y + h, kMapDepth, 0.0f, 0.0f},
                                   {x - h, y + h, kMapDepth, 0.0f, 0.0f}};
    const DrawVertex loop[8] = {corners[0], corners[1], corners[1], corners[2],
                                corners[2], corners[3], corners[3], corners[0]};
    SetModelViewMatrix(IdentityMatrix());
    UseShading(Shading::Colour);
    SetDrawColour(kOutlineColour[0], kOutlineColour[1], kOutlineColour[2]);
    DrawLines(loop, 8);
    SetDrawColour(1.0f, 1.0f, 1.0f);
}
