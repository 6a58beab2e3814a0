// libFuzzer target: any bytes as a picture file, through the JPEG decoder and
// the texture layout: pixels or a refusal with a reason.
//
// Beyond "no crash, no sanitizer report": a refusal leaves no pixels and says
// why; a decoded picture has the pixels its size needs, within the budget.
#include "gfx/Textures.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "picture fuzz: %s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedPicture picture;
    std::string error;
    if (!DecodeJpegBytes(data, size, kMaxPictureSide, picture, error)) {
        Require(!error.empty(), "a refusal without a reason");
        Require(picture.rgb.empty() && picture.width == 0, "a refusal that kept pixels");
        return 0;
    }
    const uint64_t pixels = static_cast<uint64_t>(picture.width) * picture.height;
    Require(picture.width > 0 && picture.height > 0, "an empty picture decoded");
    Require(picture.width <= kMaxPictureSide && picture.height <= kMaxPictureSide,
            "a side past the limit decoded");
    Require(pixels * 4 <= kMaxPictureBytes, "a picture over the budget decoded");
    Require(picture.rgb.size() == pixels * 3, "RGB rows of the wrong size");
    const std::vector<uint8_t> rgba = BottomUpRgba(picture);
    Require(rgba.size() == pixels * 4, "RGBA pixels of the wrong size");
    Require(rgba[3] == 255 && rgba[rgba.size() - 1] == 255, "a pixel not opaque");
    return 0;
}
