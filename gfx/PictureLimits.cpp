// PictureLimits: the picture-size check of both JPEG decoders.
#include "gfx/PictureLimits.h"

// Tests the sides first, then the RGBA bytes, and leaves error untouched when the size passes; a
// zero side passes both tests.
bool PictureSizeAllowed(uint64_t width, uint64_t height, uint32_t maxSide, std::string& error) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > maxSide || height > maxSide) {
        error = "picture too large: " + size + ", at most " + std::to_string(maxSide) + " a side";
        return false;
    }
    // The limit itself is allowed: 4096 x 4096 x 4 is exactly 64 MB.
    if (width * height * 4 > kMaxPictureBytes) {
        error = "picture too large: " + size + " would take " +
                std::to_string(width * height * 4 >> 20) + " MB, at most " +
                std::to_string(kMaxPictureBytes >> 20) + " MB";
        return false;
    }
    return true;
}
