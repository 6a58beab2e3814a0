// Minimap: the top-left map overlay, drawn in window pixels with y up before
// the world. Reads the walls of world/Levels and the viewer's pose.
#pragma once

// One world unit is one pixel; world X runs right and world -Z up, and the
// world origin lies kMapOrigin pixels right of and below the top-left corner,
// so the grid's cell centres land 3..237 pixels from it.
constexpr float kMapOrigin = 63.0f;
// In front of nearly all of the 0..50 depth range: only a world surface within
// about half a unit of the eye covers the map.
constexpr float kMapDepth = -1.0f;

// The top-left map overlay: grey points for the walls, a red arrow for the viewer.
void DrawMinimap();
