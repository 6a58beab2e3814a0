// FramePasses: the switch that leaves passes of a frame out, for a benchmark
// or a measurement of what each pass costs. Frame and WorldLists read it;
// GameRuntime sets it from the environment.
#pragma once

#include <cstdint>
#include <string>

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
