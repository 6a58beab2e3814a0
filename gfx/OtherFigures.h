// OtherFigures: the others in a shared town drawn in the world: each an
// upright figure in the player's colour (a body and a head, two quads
// turned to face the eye), its name on a backdrop above it in the screen
// text's pass, and a dot in the player's colour on the minimap. Reads
// world/OtherPlayers and the viewer's pose.
//
// Owns the names' places on the screen, found while the figures are drawn
// and read by the text pass of the same frame.
#pragma once

#include <cstdint>

// A figure's extent: it stands on the ground (kGroundY) up to the top of
// its head, this wide.
constexpr float kFigureBodyTop = -0.6f;
constexpr float kFigureHeadTop = 0.4f;
constexpr float kFigureBodyHalfWidth = 0.6f;
constexpr float kFigureHeadHalfWidth = 0.4f;
// Names are shown for figures within this many units of the eye.
constexpr float kFigureNameReach = 90.0f;

// The figures, under the world's projection and view, depth tested: after
// the world's lists in a frame.
void DrawOtherFigures();

// The names of the figures DrawOtherFigures drew last that are in front of
// the eye and within reach, in the screen text's pixels (width x height,
// the overlay's area).
void DrawOtherNames(int32_t width, int32_t height);

// A square dot for each other on the minimap, in the map's pass.
void DrawOtherMapDots();
