// Golden pictures: reading a stored picture back, and telling whether a frame
// drawn now matches it closely enough to be the same picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An RGBA picture, rows top first, 8 bits a channel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// A rectangle in picture pixels, from the top-left corner.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The part of an RGBA frame (rows top first) inside rect.
Picture CropFrame(const std::vector<uint8_t>& frame, int frameWidth, const PixelRect& rect);

// Reads a PNG file as RGBA; false with reason set when it cannot.
bool ReadPicture(const std::string& path, Picture& picture, std::string& reason);
// Writes the picture as an opaque PNG; false with reason set when it cannot.
bool WritePicture(const std::string& path, const Picture& picture, std::string& reason);

// How a frame differs from its golden picture. The colour channels count; alpha
// does not (the screen shows none).
struct PictureDifference {
    size_t pixels = 0;          // compared
    size_t apart = 0;           // with a channel more than kLevelsApart away
    size_t glyphMismatches = 0; // in the glyph rect: pure black in one picture and not the other
    bool sizesDiffer = false;
};

// Two drawings of the same picture by different renderers may round a few
// pixels differently, but no more than this...
constexpr int kLevelsApart = 2;
// ...and on no more than one pixel in this many.
constexpr size_t kPixelsPerStray = 1000;

// Compares drawn against golden; the glyph rect (empty for none) is where the
// black text must cover exactly the same pixels.
PictureDifference ComparePictures(const Picture& drawn, const Picture& golden,
                                  const PixelRect& glyphs);

// True when the difference is within the bounds above.
bool SamePicture(const PictureDifference& difference);
