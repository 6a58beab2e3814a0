// PictureLimits: how large a picture file's header may say the picture is,
// and the check both JPEG decoders (desktop/JpegDecoder on the desktop,
// web/StbJpeg in the page) make before they take any pixel memory. Plain
// functions, no GL, no decoder. Owns no state.
#pragma once

#include <cstdint>
#include <string>

// Pictures with a side longer than this are refused, whatever the GL allows.
constexpr uint32_t kMaxPictureSide = 16384;
// Nor may a picture's RGBA pixels take more than this (4096 x 4096 at four
// bytes, far above anything the game ships): a header of a few bytes can
// declare any size, so the size is checked before any pixel memory is taken.
constexpr uint64_t kMaxPictureBytes = 64ull << 20;

// The size a header declares, refused when a side is over maxSide or its RGBA
// pixels over kMaxPictureBytes; on refusal returns false with the reason in
// error.
bool PictureSizeAllowed(uint64_t width, uint64_t height, uint32_t maxSide, std::string& error);
