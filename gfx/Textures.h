// Textures: JPEG files into mipmapped OpenGL textures.
//
// A texture slot is a uint32_t of gfx/Materials; loading stores the new
// texture name in it, a failed load leaves it untouched and says so in a
// message box. Pixel buffers live only during one load. Decoding and the pixel
// layout are plain functions, usable without a GL context.
#pragma once

#include "gfx/PictureLimits.h"

#include <cstdint>
#include <string>
#include <vector>

// A decoded picture: 8-bit R, G, B per pixel, rows from the top.
struct DecodedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Loads a picture file into a texture slot, choosing the reader by the file's
// ending (".jpg", case-sensitive). Returns the reader's result; false for an
// ending with no reader.
bool TextureFromFile(const std::string& path, uint32_t& slot);

// Decodes a JPEG file into a new texture; on failure shows the "BMP Unit"
// message box, leaves slot untouched and returns false.
bool ReadJpegTexture(const std::string& path, uint32_t& slot);

// The longest side the current GL context takes, within kMaxPictureSide.
uint32_t TextureSideLimit();

// A JPEG file made ready for a texture without GL, so that it can be done on
// another thread before a context exists: decoded with sides up to limit,
// and its mipmap levels made. No levels when it could not be (error says why).
struct PreparedPicture {
    uint32_t limit = 0;                           // the longest side it was decoded for
    uint32_t pictureWidth = 0, pictureHeight = 0; // the file's own sides
    uint32_t width = 0, height = 0;               // level 0's sides, powers of two
    std::vector<std::vector<uint8_t>> levels;
    std::string error;
};
PreparedPicture PreparePicture(const std::string& path, uint32_t limit);
// Whether a picture prepared for its limit is what the current context's
// limit would have made of it.
bool PreparedFits(const PreparedPicture& prepared, uint32_t limit);
// The prepared picture as a new texture in slot, as ReadJpegTexture makes it,
// failure and message box included.
bool TextureFromPrepared(const std::string& path, const PreparedPicture& prepared,
                         uint32_t& slot);

// Decodes a whole JPEG file at full size into RGB (grey-scale and CMYK
// converted). A side over maxSide or pixels over kMaxPictureBytes are refused
// before any pixel memory is taken, and libjpeg's own working memory is
// bounded too. On failure returns false with the reason in error and an empty
// picture.
bool DecodeJpegFile(const std::string& path, uint32_t maxSide, DecodedPicture& picture,
                    std::string& error);
// The same for JPEG bytes already in memory.
bool DecodeJpegBytes(const uint8_t* bytes, size_t size, uint32_t maxSide, DecodedPicture& picture,
                     std::string& error);

// The picture as bottom-up RGBA rows with A = 255, the layout textures take.
std::vector<uint8_t> BottomUpRgba(const DecodedPicture& picture);

// The side a texture gets for a picture's side: a power of two near it (GLU's
// choice: down, but three times a power of two goes up), at most limit.
uint32_t TextureSideFor(uint32_t side, uint32_t limit);

// RGBA pixels of a w x h picture resampled to newW x newH, each texel the
// mean of the area of the picture under it.
std::vector<uint8_t> ScalePicture(const uint8_t* in, uint32_t w, uint32_t h, uint32_t newW,
                                  uint32_t newH);

// The mipmap levels of bottom-up RGBA pixels, level 0 first: sides that are
// not powers of two rescaled to TextureSideFor's (given back in sideW and
// sideH), then halved as GLU halved them, down to 1 x 1.
std::vector<std::vector<uint8_t>> MipLevels(uint16_t width, uint16_t height,
                                            const uint8_t* pixels, uint32_t limit,
                                            uint32_t& sideW, uint32_t& sideH);
// The same, taking the pixels (width x height x 4 bytes) as level 0 where
// their sides need no rescaling, instead of a copy of them.
std::vector<std::vector<uint8_t>> MipLevels(uint16_t width, uint16_t height,
                                            std::vector<uint8_t>&& pixels, uint32_t limit,
                                            uint32_t& sideW, uint32_t& sideH);
// A texture of those levels (level 0 width x height), left bound.
uint32_t TextureFromLevels(uint32_t width, uint32_t height,
                           const std::vector<std::vector<uint8_t>>& levels);
// Creates a mipmapped texture from bottom-up RGBA pixels and leaves it bound;
// sides that are not powers of two are rescaled to TextureSideFor's.
uint32_t MakeTexture(uint16_t width, uint16_t height, const uint8_t* pixels);
