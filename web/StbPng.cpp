// StbPng: stb_image_write's PNG encoder of packed rows.
#include "web/StbPng.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace stbpng {

namespace {

// The encoder's write callback: context is the caller's string, passed through as a plain pointer.
// It adds to what is there, so the string must start empty.
void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::string*>(context);
    bytes->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

// The row stride is width times channels: 100 RGB pixels take 300 bytes. On success reason is left
// untouched.
bool EncodePackedPng(const PackedPngRows& rows, std::string& bytes, std::string& reason) {
    bytes.clear();
    // The rows are packed: no padding between them.
    const int encoded =
        stbi_write_png_to_func(AppendBytes, &bytes, rows.width, rows.height, rows.channels,
                               rows.data, rows.width * rows.channels);
    if (encoded == 0) {
        bytes.clear();
        reason = "stb_image_write could not encode it";
        return false;
    }
    return true;
}

// Inside this namespace the name EncodePackedPng means the encoder above, not the global one.
bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason) {
    return EncodePngWith(EncodePackedPng, pixels, bytes, reason);
}

} // namespace stbpng
