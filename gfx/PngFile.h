// PngFile: writes a picture held in memory to a PNG file (libpng).
//
// Used by the game's F12 screenshot, the level map of tolvara-level, the
// off-screen screenshot tool and the icon painter. Owns nothing between calls.
#pragma once

#include <cstdint>
#include <string>

// Pixels to write: rows packed with no padding, 8 bits a channel.
struct PngPixels {
    int width = 0;
    int height = 0;
    const uint8_t* data = nullptr;
    int bytesPerPixel = 3;  // 3: R G B; 4: R G B and a fourth byte
    bool keepAlpha = false; // with 4 bytes a pixel: write the fourth as alpha (an icon)
    bool bottomUp = false;  // the first row in data is the bottom of the picture (glReadPixels)
};

enum class PngTarget {
    Replace,    // an existing file of that name is overwritten
    NewFileOnly // an existing file is left alone and the write fails
};

// Writes an opaque RGB PNG, or RGBA when keepAlpha asks for it. On failure returns false, sets
// reason to why (no file name in it) and leaves no partial file behind.
bool WritePngFile(const std::string& path, const PngPixels& pixels, PngTarget target,
                  std::string& reason);
