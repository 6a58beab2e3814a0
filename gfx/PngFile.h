// PngFile: writes a picture held in memory to a PNG file.
//
// The size check, the packing of rows top first and the file writing are
// here (gfx/PngFile.cpp) for both builds; only the encoder of the packed rows
// differs: libpng on the desktop (desktop/PngEncoder.cpp), stb_image_write in the
// page (web/StbPng).
// The file is written only once the whole picture is encoded, and never in
// place: see platform/Files.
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
    Replace,    // an existing regular file of that name is replaced, whole or not at all
    NewFileOnly // an existing file (or link) of that name is left alone and the write fails
};

// Rows packed top first with no padding, 3 (R G B) or 4 (R G B A) bytes a
// pixel, as the encoders take them.
struct PackedPngRows {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
};
// An encoder of packed rows into PNG bytes; on failure returns false with reason set.
using PackedPngEncoder = bool (*)(const PackedPngRows& rows, std::string& bytes,
                                  std::string& reason);
// This build's encoder: libpng on the desktop, stb_image_write in the page.
bool EncodePackedPng(const PackedPngRows& rows, std::string& bytes, std::string& reason);

// EncodePng's checks and packing with the given encoder (the page's tests
// set the two encoders side by side).
bool EncodePngWith(PackedPngEncoder encoder, const PngPixels& pixels, std::string& bytes,
                   std::string& reason);

// Encodes an opaque RGB PNG, or RGBA when keepAlpha asks for it, into bytes. On failure returns
// false with reason set.
bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason);

// Encodes the picture in memory, then writes it through a temporary file beside path
// (platform/Files), so a failed write leaves any old file whole. On failure returns false and
// sets reason to the file name and why; nameTaken, when given, tells a NewFileOnly write that
// found the name taken.
bool WritePngFile(const std::string& path, const PngPixels& pixels, PngTarget target,
                  std::string& reason, bool* nameTaken = nullptr);
