// PixelFont: a small built-in 5 x 7 bitmap font for text in generated pictures.
//
// Upper-case letters, digits and a little punctuation; lower-case letters are
// drawn as upper case, anything else as a blank. Needs no font files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture being drawn: packed 8-bit RGB, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbImage(int w, int h, uint8_t r, uint8_t g, uint8_t b);
    // Fills the rectangle clipped to the picture.
    void Fill(int x, int y, int w, int h, const uint8_t rgb[3]);
    const uint8_t* At(int x, int y) const {
        return &pixels[(static_cast<size_t>(y) * width + x) * 3];
    }
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Draws text with its top-left corner at (x, y), each font pixel scale x scale.
// Returns the x just past the text.
int DrawPixelText(RgbImage& image, int x, int y, const std::string& text, int scale,
                  const uint8_t rgb[3]);

// How wide text is when drawn at scale.
int PixelTextWidth(const std::string& text, int scale);
