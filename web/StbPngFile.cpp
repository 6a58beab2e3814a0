// StbPngFile: the browser build's EncodePackedPng (gfx/PngFile.h) is
// web/StbPng's, where the desktop links desktop/PngEncoder (libpng). Owns nothing.
#include "gfx/PngFile.h"

#include "web/StbPng.h"

bool EncodePackedPng(const PackedPngRows& rows, std::string& bytes, std::string& reason) {
    return stbpng::EncodePackedPng(rows, bytes, reason);
}
