// Frame: one whole frame drawn into the back buffer: the sky, the minimap, the
// world, the others in a shared town, the edit outlines and the screen text.
// Also the drawing state every frame starts from and the view that follows
// the window's size.
#pragma once

#include "gfx/FramePasses.h"

#include <cstdint>
#include <string>
#include <vector>

// The credit line printed on top of every frame.
extern const char* const kCreditLine;

// What the frame adds over the world: for edit mode the target cell's
// outlines (in the world and on the minimap) and the bottom status line; the
// last message above it (in or out of edit mode, one line for each of its
// '\n'-separated lines); the help's lines at the top.
struct FrameOverlays {
    bool outlined = false; // a target cell to outline
    int column = 0, row = 0;
    bool groundStorey = true; // the ground storey's box, else the storeys above
    bool face = false;        // the target is a wall or block met face on, else the ground
    bool editLines = false;   // the status line
    std::string status, message;
    std::vector<std::string> help;
};

// The drawing state every frame starts from: depth test, texturing, face culling.
void SetupDrawingState();

// Viewport and perspective projection for a client area of width x height.
void ApplyViewSize(int32_t width, int32_t height);

// Draws one whole frame into the back buffer without presenting it, at the
// client size ScreenWidth x ScreenHeight.
void DrawFrame(const FrameOverlays& overlays);
