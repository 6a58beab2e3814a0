// StbPng: stb_image_write's PNG encoder with the desktop writer's checks.
#include "web/StbPng.h"

#include <cstdint>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace stbpng {

namespace {

// As the desktop writer's: far beyond any window or map, small enough that
// width * height * 4 fits.
constexpr int kMaxSide = 32768;

void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::string*>(context);
    bytes->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason) {
    bytes.clear();
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxSide ||
        pixels.height > kMaxSide || pixels.data == nullptr ||
        (pixels.bytesPerPixel != 3 && pixels.bytesPerPixel != 4)) {
        reason = "the picture is empty or too large (" + std::to_string(pixels.width) + " x " +
                 std::to_string(pixels.height) + ")";
        return false;
    }
    // stb_image_write takes packed rows top first, as libpng does.
    const size_t channels = pixels.keepAlpha && pixels.bytesPerPixel == 4 ? 4 : 3;
    const size_t width = static_cast<size_t>(pixels.width);
    const size_t height = static_cast<size_t>(pixels.height);
    const size_t sourceStride = width * static_cast<size_t>(pixels.bytesPerPixel);
    std::vector<uint8_t> packed(width * height * channels);
    for (size_t row = 0; row < height; ++row) {
        const size_t sourceRow = pixels.bottomUp ? height - 1 - row : row;
        const uint8_t* source = pixels.data + sourceRow * sourceStride;
        uint8_t* targetRow = &packed[row * width * channels];
        for (size_t x = 0; x < width; ++x)
            std::memcpy(targetRow + x * channels,
                        source + x * static_cast<size_t>(pixels.bytesPerPixel), channels);
    }
    const int encoded = stbi_write_png_to_func(AppendBytes, &bytes, pixels.width, pixels.height,
                                               static_cast<int>(channels), packed.data(),
                                               static_cast<int>(width * channels));
    if (encoded == 0) {
        bytes.clear();
        reason = "stb_image_write could not encode it";
        return false;
    }
    return true;
}

} // namespace stbpng
