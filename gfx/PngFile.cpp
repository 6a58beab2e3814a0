// PngFile: writes a picture held in memory to a PNG file (libpng).
#include "gfx/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// Far beyond any window or map, small enough that width * height * 3 fits.
static constexpr int kMaxSide = 32768;

bool WritePngFile(const std::string& path, const PngPixels& pixels, PngTarget target,
                  std::string& reason) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxSide ||
        pixels.height > kMaxSide || pixels.data == nullptr ||
        (pixels.bytesPerPixel != 3 && pixels.bytesPerPixel != 4)) {
        reason = "the picture is empty or too large (" + std::to_string(pixels.width) + " x " +
                 std::to_string(pixels.height) + ")";
        return false;
    }
    // libpng takes packed rows top first.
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

    // "x": fail rather than replace a file that is already there.
    std::FILE* file = std::fopen(path.c_str(), target == PngTarget::NewFileOnly ? "wbx" : "wb");
    if (file == nullptr) {
        reason = errno == EEXIST ? "a file of that name already exists" : std::strerror(errno);
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    bool written =
        png_image_write_to_stdio(&image, file, 0, packed.data(),
                                 static_cast<png_int_32>(width * channels), nullptr) != 0;
    if (!written)
        reason = image.message[0] != '\0' ? image.message : "libpng could not write it";
    int writeError = std::ferror(file) ? errno : 0;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = std::strerror(errno);
    } else if (written && writeError != 0) {
        written = false;
        reason = std::strerror(writeError);
    }
    png_image_free(&image);
    if (!written)
        std::remove(path.c_str());
    return written;
}
