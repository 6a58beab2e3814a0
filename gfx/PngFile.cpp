// PngFile: writes a picture held in memory to a PNG file (libpng).
#include "gfx/PngFile.h"

#include "platform/Files.h"

#include <png.h>

#include <cstring>
#include <vector>

// Far beyond any window or map, small enough that width * height * 3 fits.
static constexpr int kMaxSide = 32768;

// Works in two stages: the rows are repacked into a tight, top-first copy, then libpng encodes
// that copy. The output is emptied before the checks, so a refused picture never leaves bytes from
// an earlier call behind.
bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason) {
    bytes.clear();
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
    // Source and target strides can differ. A row of 100 four-byte pixels without keepAlpha is
    // read as 400 bytes and written as 300.
    const size_t sourceStride = width * static_cast<size_t>(pixels.bytesPerPixel);
    std::vector<uint8_t> packed(width * height * channels);
    for (size_t row = 0; row < height; ++row) {
        // With three bottom-up rows, target rows 0, 1, 2 come from source rows 2, 1, 0.
        const size_t sourceRow = pixels.bottomUp ? height - 1 - row : row;
        const uint8_t* source = pixels.data + sourceRow * sourceStride;
        uint8_t* targetRow = &packed[row * width * channels];
        for (size_t x = 0; x < width; ++x)
            std::memcpy(targetRow + x * channels,
                        source + x * static_cast<size_t>(pixels.bytesPerPixel), channels);
    }

    png_image image;
    // libpng needs the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Positive means the top row comes first; the unit is components, which equals bytes at 8 bits
    // a channel.
    const png_int_32 stride = static_cast<png_int_32>(width * channels);
    // First the size it takes, then the encoding into a buffer of that size.
    png_alloc_size_t size = 0;
    bool encoded =
        png_image_write_to_memory(&image, nullptr, &size, 0, packed.data(), stride, nullptr) != 0;
    if (encoded) {
        bytes.resize(size);
        encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, packed.data(), stride,
                                            nullptr) != 0;
        // The second call stores the length really written in size, so the string is cut to that,
        // or emptied on failure.
        bytes.resize(encoded ? size : 0);
    }
    if (!encoded)
        reason = image.message[0] != '\0' ? image.message : "libpng could not encode it";
    png_image_free(&image);
    return encoded;
}

bool WritePngFile(const std::string& path, const PngPixels& pixels, PngTarget target,
                  std::string& reason, bool* nameTaken) {
    // Cleared before encoding, so a picture that cannot be encoded is not mistaken for a taken
    // name.
    if (nameTaken != nullptr)
        *nameTaken = false;
    std::string bytes;
    if (!EncodePng(pixels, bytes, reason)) {
        reason = EscapeForMessage(path) + ": " + reason;
        return false;
    }
    // Both writers return an empty string for success. Only WriteNewFile gets nameTaken, so after
    // a Replace it is still false.
    reason = target == PngTarget::Replace ? WriteFileReplacing(path, bytes)
                                          : WriteNewFile(path, bytes, nameTaken);
    return reason.empty();
}
