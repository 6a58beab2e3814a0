// OffscreenGL: an OpenGL context that draws into memory, with no display,
// for the tests, the tools and the benchmark.
//
// Owns one OSMesa context and its frame buffer for the object's lifetime. All
// knowledge of the off-screen library stays in OffscreenGL.cpp, so that it can
// move to another one (EGL surfaceless) without touching a caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};

class OffscreenGL {
  public:
    // A current context of width x height with a 16-bit depth buffer and the
    // drawing state the game's start-up leaves (SetupDrawingState). colourBits
    // is 32 (8 bits a channel) or 16 (5-6-5, as the game's 16-bit choice).
    // Throws std::runtime_error when the context cannot be made.
    OffscreenGL(int width, int height, int colourBits = 32);
    // Frees the game's world lists and the drawing layer's programs and buffers,
    // which belong to the context, then the context.
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    int ColourBits() const { return colourBits_; }

    // The pixel at (x, y) counted from the top-left corner of the frame.
    Rgba PixelFromTop(int x, int y) const;
    // The whole frame once drawing has finished: RGBA rows, the top row first,
    // 8 bits a channel also at 16 bits (each channel's bits repeated to fill 8).
    const std::vector<uint8_t>& Frame() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_;
    int height_;
    int colourBits_;
};

// What the game's start-up loads once a context is current, with the level
// files of levelFolder instead of Data/: the drawing state, the pictures
// (Data/ under the working directory), the two levels, the world lists, and
// the eye on the start cell. No font: callers that draw the credit line build
// it themselves. Throws LevelFileError.
void LoadSceneWithLevels(const std::string& levelFolder);
