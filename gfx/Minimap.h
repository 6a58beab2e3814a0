// Minimap: the top-left map overlay, drawn in window pixels with y up before
// the world. Reads the item lists of world/Levels, the piece table's say of
// which pieces the map shows (world/Grid.h: the walls) and the viewer's pose.
#pragma once

#include <cstdint>

// One world unit is one pixel; world X runs right and world -Z up, and the
// world origin lies kMapOrigin pixels right of and below the top-left corner,
// so the grid's cell centres land 3..237 pixels from it.
constexpr float kMapOrigin = 63.0f;
// In front of nearly all of the 0..50 depth range: only a world surface within
// about half a unit of the eye covers the map.
constexpr float kMapDepth = -1.0f;

// The state the map pass draws in: window pixels with y up (the map's
// projection), the model-view matrix at identity, no texturing, front faces
// culled. Depth testing stays as it is (on, in the frame).
void BeginMapPass(int32_t width, int32_t height);

// The top-left map overlay: grey points for the pieces the map shows (the
// walls), a red arrow for the viewer.
void DrawMinimap();
