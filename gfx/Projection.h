// Projection: the window's client size and the three projections every frame
// is drawn with: the world's perspective, the minimap's pixels with y up, and
// the screen text's pixels with y down.
//
// Owns ScreenWidth and ScreenHeight, written by the game window's size
// handler and read by every pass. The near and far planes live here and
// nowhere else: the frame, the overlays and the tests all set them through
// these functions.
#pragma once

#include "gfx/Matrix4.h"

#include <cstdint>

extern int32_t ScreenWidth, ScreenHeight; // client size of the game window, pixels

// The minimap and the screen text are drawn this many times their size (1,
// or 2, 3 ... on a screen of many pixels an inch, where the page sets it),
// each of their pixels a square of whole pixels: they stay sharp and
// readable. They are laid out in an area of OverlayWidth() x OverlayHeight()
// such pixels, at the window's top left. The minimap may take a smaller
// scale where this one would have it cover the window (MinimapScale).
extern int32_t OverlayScale;
int32_t OverlayWidth();
int32_t OverlayHeight();

// The world's perspective: 45 degrees vertically, from 0.5 to 250 units.
constexpr double kWorldFieldOfView = 45.0; // degrees
constexpr double kWorldNear = 0.5;         // world units
constexpr double kWorldFar = 250.0;        // world units

// The minimap's depth range: its points sit at z = -1, in front of the world.
constexpr double kMapNear = -1.0;
constexpr double kMapFar = 50.0;

// The screen text's depth range.
constexpr double kTextNear = -1.0;
constexpr double kTextFar = 100.0;

// Each Load... sets the drawing layer's projection (or, for the view
// rotation, model-view) matrix.
//
// Loads the world's perspective for a client area of width x height into the
// projection matrix. A window of height 0 gives an infinite or NaN aspect;
// GL takes it and draws nothing, and the program must not stop over it.
void LoadWorldProjection(int32_t width, int32_t height);

// Loads window pixels with y up (0,0 bottom left), the minimap's depth range.
void LoadMapProjection(int32_t width, int32_t height);

// Loads window pixels with y down (0,0 top left), the screen text's depth range.
void LoadTextProjection(int32_t width, int32_t height);

// Loads the model-view matrix of the view angles alone, the eye at the origin.
void LoadViewRotation();

// The view angles' turn alone, and that turn after the move to the viewer:
// the world's model-view matrix.
Matrix4 ViewRotationMatrix();
Matrix4 ViewMatrix();

// The ray from the eye through a point of the picture, back through the
// world's perspective at ScreenWidth x ScreenHeight and the current view: as
// the view angles (degrees, as Yaw and Pitch) whose centre ray it is. across
// and down are fractions of the picture from its top left (0.5, 0.5: the
// centre, the current angles).
void ViewAnglesThrough(double across, double down, float& yaw, float& pitch);
