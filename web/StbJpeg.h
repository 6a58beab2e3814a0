// StbJpeg: the page's JPEG decoder, stb_image's baseline and progressive
// JPEG reader behind the desktop decoder's interface (gfx/Textures.h): the
// same DecodedPicture, the same side and pixel budgets, and files read only
// through platform/Files, so the browser build needs no libjpeg. Owns no
// state. Refuses before decoding what the desktop decoder refuses while
// decoding: more than kMaxJpegScans scans, and a file that ends before its
// end-of-image marker.
#pragma once

#include "gfx/Textures.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace stbjpeg {

// The largest picture file read: far above any picture that fits the pixel
// budget, so only junk past the picture is refused with it.
constexpr size_t kMaxJpegFileBytes = 32u << 20;
// The desktop decoder's limit on scans of a progressive file: each scan
// passes over the whole picture again.
constexpr int kMaxJpegScans = 100;

// Decodes a whole JPEG file at full size into RGB (grey-scale converted). A
// side over maxSide, pixels over kMaxPictureBytes, a file over
// kMaxJpegFileBytes or not a regular file are refused before any pixel memory
// is taken. On failure returns false with the reason in error and an empty
// picture.
bool DecodeJpegFile(const std::string& path, uint32_t maxSide, DecodedPicture& picture,
                    std::string& error);
// The same for JPEG bytes already in memory.
bool DecodeJpegBytes(const uint8_t* bytes, size_t size, uint32_t maxSide, DecodedPicture& picture,
                     std::string& error);

} // namespace stbjpeg
