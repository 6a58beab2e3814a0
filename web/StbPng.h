// StbPng: the page's PNG writer, stb_image_write behind the desktop writer's
// interface (gfx/PngFile.h), so the browser build needs no libpng. Owns no
// state. The web build's gfx/PngFile functions (web/StbPngFile.cpp) are these.
#pragma once

#include "gfx/PngFile.h"

#include <string>

namespace stbpng {

// As the desktop's EncodePng: an opaque RGB PNG, or RGBA when keepAlpha asks
// for it, of the same pixels, top row first; the same limits on the size.
// On failure returns false with reason set.
bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason);

} // namespace stbpng
