// StbJpegDecoder: the page's JPEG decoder (web/StbJpeg) behind gfx/Textures.h's
// DecodeJpegFile and DecodeJpegBytes, where the desktop links desktop/JpegDecoder
// (libjpeg). Owns nothing.
#include "gfx/Textures.h"
#include "web/StbJpeg.h"

bool DecodeJpegFile(const std::string& path, uint32_t maxSide, DecodedPicture& picture,
                    std::string& error) {
    return stbjpeg::DecodeJpegFile(path, maxSide, picture, error);
}

bool DecodeJpegBytes(const uint8_t* bytes, size_t size, uint32_t maxSide, DecodedPicture& picture,
                     std::string& error) {
    return stbjpeg::DecodeJpegBytes(bytes, size, maxSide, picture, error);
}
