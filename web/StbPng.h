// StbPng: the page's encoder of packed rows into PNG bytes, stb_image_write
// behind gfx/PngFile.h's EncodePackedPng, so the browser build needs no
// libpng. Owns no state. The web build's EncodePackedPng
// (web/StbPngFile.cpp) is this one; the checks, the packing and the file
// writing are gfx/PngFile's, as on the desktop.
#pragma once

#include "gfx/PngFile.h"

#include <string>

namespace stbpng {

// An opaque RGB PNG, or RGBA with four channels, of the packed rows. On
// failure returns false with reason set.
bool EncodePackedPng(const PackedPngRows& rows, std::string& bytes, std::string& reason);

// As the desktop's EncodePng, with this encoder: the same pixels, top row
// first, and the same limits on the size.
bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason);

} // namespace stbpng
