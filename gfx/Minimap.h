// Minimap: the top-left map overlay, drawn in window pixels with y up before
// the world. Reads the walls of world/Levels and the viewer's pose.
#pragma once

#include <cstdint>

// One world unit is one pixel; world X runs right and world -Z up, and the
// world origin lies kMapOrigin pixels right of and below the top-left corner,
// so the grid's cell centres land 3..237 pixels from it.
constexpr float kMapOrigin = 63.0f;
// In front of nearly all of the 0..50 depth range: only a world surface within
// about half a unit of the eye covers the map.
constexpr float kMapDepth = -1.0f;
// The map's square: its points lie within this many map pixels of the corner.
constexpr float kMapExtent = 240.0f;
// Drawn larger (OverlayScale), the map takes no more than this share of the
// window's shorter side, so that a phone's picture stays mostly town.
constexpr float kMapMostOfView = 0.3f;

// The map's pixels are this many window pixels: OverlayScale, lowered while
// the map's square would take more than kMapMostOfView of the window's
// shorter side, and never below 1 (a window at 1 draws the map as it always
// has, whatever its share).
int32_t MinimapScale();
// The window in the map's pixels: the area BeginMapPass is given.
int32_t MapAreaWidth();
int32_t MapAreaHeight();

// The state the map pass draws in: window pixels with y up (the map's
// projection), the model-view matrix at identity, no texturing, front faces
// culled. Depth testing stays as it is (on, in the frame).
void BeginMapPass(int32_t width, int32_t height);

// The top-left map overlay: grey points for the walls, a red arrow for the viewer.
void DrawMinimap();
