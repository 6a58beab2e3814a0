// PngEncoder: the desktop's encoder of packed rows into PNG bytes (libpng),
// behind gfx/PngFile.h's EncodePackedPng. Owns nothing between calls. The
// browser build puts web/StbPng behind the same function instead.
#include "gfx/PngFile.h"

#include <png.h>

#include <cstring>

bool EncodePackedPng(const PackedPngRows& rows, std::string& bytes, std::string& reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(rows.width);
    image.height = static_cast<png_uint_32>(rows.height);
    image.format = rows.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const png_int_32 stride = static_cast<png_int_32>(rows.width) * rows.channels;
    // First the size it takes, then the encoding into a buffer of that size.
    png_alloc_size_t size = 0;
    bool encoded =
        png_image_write_to_memory(&image, nullptr, &size, 0, rows.data, stride, nullptr) != 0;
    if (encoded) {
        bytes.resize(size);
        encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, rows.data, stride,
                                            nullptr) != 0;
        bytes.resize(encoded ? size : 0);
    }
    if (!encoded)
        reason = image.message[0] != '\0' ? image.message : "libpng could not encode it";
    png_image_free(&image);
    return encoded;
}
