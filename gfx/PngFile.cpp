// PngFile: writes a picture held in memory to a PNG file; the encoder of the
// packed rows is the build's own (EncodePackedPng).
#include "gfx/PngFile.h"

#include "platform/Files.h"

#include <cstring>
#include <vector>

// Far beyond any window or map, small enough that width * height * 4 fits.
static constexpr int kMaxSide = 32768;

// Repacks the pixels into a buffer of its own, so the encoder sees one layout whatever the
// source's row order or pixel size. bytes is empty after either failure.
bool EncodePngWith(PackedPngEncoder encoder, const PngPixels& pixels, std::string& bytes,
                   std::string& reason) {
    bytes.clear();
    // This must come before the casts to size_t below, where a negative side would turn into a
    // huge one.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxSide ||
        pixels.height > kMaxSide || pixels.data == nullptr ||
        (pixels.bytesPerPixel != 3 && pixels.bytesPerPixel != 4)) {
        reason = "the picture is empty or too large (" + std::to_string(pixels.width) + " x " +
                 std::to_string(pixels.height) + ")";
        return false;
    }
    // Both encoders take packed rows top first.
    const size_t channels = pixels.keepAlpha && pixels.bytesPerPixel == 4 ? 4 : 3;
    const size_t width = static_cast<size_t>(pixels.width);
    const size_t height = static_cast<size_t>(pixels.height);
    const size_t sourceStride = width * static_cast<size_t>(pixels.bytesPerPixel);
    std::vector<uint8_t> packed(width * height * channels);
    for (size_t row = 0; row < height; ++row) {
        // With bottomUp and a height of 3, target rows 0, 1, 2 come from source rows 2, 1, 0.
        const size_t sourceRow = pixels.bottomUp ? height - 1 - row : row;
        const uint8_t* source = pixels.data + sourceRow * sourceStride;
        uint8_t* targetRow = &packed[row * width * channels];
        // The source steps by bytesPerPixel and the target by channels, so a 4-byte pixel without
        // keepAlpha loses its fourth byte here.
        for (size_t x = 0; x < width; ++x)
            std::memcpy(targetRow + x * channels,
                        source + x * static_cast<size_t>(pixels.bytesPerPixel), channels);
    }
    // rows only points into packed, which is gone once this function returns.
    const PackedPngRows rows{packed.data(), pixels.width, pixels.height,
                             static_cast<int>(channels)};
    // An encoder that fails midway may have left part of a picture in bytes.
    if (!encoder(rows, bytes, reason)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason) {
    return EncodePngWith(EncodePackedPng, pixels, bytes, reason);
}

bool WritePngFile(const std::string& path, const PngPixels& pixels, PngTarget target,
                  std::string& reason, bool* nameTaken) {
    // Cleared first, so a failed encode also reports the name as not taken.
    if (nameTaken != nullptr)
        *nameTaken = false;
    std::string bytes;
    if (!EncodePng(pixels, bytes, reason)) {
        reason = EscapeForMessage(path) + ": " + reason;
        return false;
    }
    // Both writers return an empty string for success; a Replace leaves nameTaken false.
    reason = target == PngTarget::Replace ? WriteFileReplacing(path, bytes)
                                          : WriteNewFile(path, bytes, nameTaken);
    return reason.empty();
}
