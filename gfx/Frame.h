// Frame: one whole frame drawn into the back buffer: the sky, the minimap, the
// world, the edit outlines and the screen text. Also the drawing state every
// frame starts from and the view that follows the window's size.
#pragma once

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

// The passes of a frame, one bit each. A frame draws those in FramePasses:
// all of them, but for a benchmark or a measurement that leaves some out to
// see what each costs (TOLVARA_FRAME_PASSES, below).
enum FramePass : uint32_t {
    kPassClear = 1u << 0,   // the colour and depth buffers cleared
    kPassSky = 1u << 1,     // the sky box
    kPassMinimap = 1u << 2, // the minimap and its outline
    kPassChunks = 1u << 3,  // the world's chunks and the edit outline
    kPassGround = 1u << 4,  // the ground and the fence
    kPassText = 1u << 5,    // the credit line and edit mode's lines
};
constexpr uint32_t kAllFramePasses = 0x3f;
extern uint32_t FramePasses;

// Reads a list of passes such as "sky,ground" (clear, sky, minimap, chunks,
// ground, text; "none" for none) into passes; false, with passes unchanged,
// for a name it does not know.
bool ParseFramePasses(const std::string& text, uint32_t& passes);
// The passes the environment variable TOLVARA_FRAME_PASSES names, else all;
// a name it does not know is said on stderr and all passes are drawn.
uint32_t FramePassesFromEnvironment();
