// Golden pictures: PNG reading through libpng's simplified interface, writing
// through the game's PNG writer, and the comparison rule.
#include "tests/golden/GoldenPictures.h"

#include "gfx/PngFile.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

// Cuts frames, moves pictures to and from PNG files and judges how far two pictures differ. Pixels
// lie row after row with no padding, four bytes each, and the offsets here depend on that.
// ComparePictures only counts; SamePicture turns its counts into a verdict, so either can change
// without the other.
Picture CropFrame(const std::vector<uint8_t>& frame, int frameWidth, const PixelRect& rect) {
    Picture part;
    part.width = rect.width;
    part.height = rect.height;
    part.rgba.resize(static_cast<size_t>(rect.width) * rect.height * 4);
    for (int row = 0; row < rect.height; ++row) {
        // Offsets are in bytes: in a frame 640 wide, x 160 on row 120 starts at (120 * 640 + 160)
        // * 4 = 307840. The rect must lie inside the frame, as nothing is clipped.
        const size_t from = (static_cast<size_t>(rect.y + row) * frameWidth + rect.x) * 4;
        std::copy_n(frame.begin() + static_cast<ptrdiff_t>(from), rect.width * 4,
                    part.rgba.begin() + static_cast<ptrdiff_t>(row) * rect.width * 4);
    }
    return part;
}

bool ReadPicture(const std::string& path, Picture& picture, std::string& reason) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        reason = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // The size macro reads image.format, so the format has to be set first.
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        reason = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool WritePicture(const std::string& path, const Picture& picture, std::string& reason) {
    PngPixels pixels;
    pixels.width = picture.width;
    pixels.height = picture.height;
    pixels.data = picture.rgba.data();
    pixels.bytesPerPixel = 4;
    return WritePngFile(path, pixels, PngTarget::Replace, reason);
}

static bool Inside(const PixelRect& rect, int x, int y) {
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

static bool Black(const uint8_t* pixel) {
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
}

PictureDifference ComparePictures(const Picture& drawn, const Picture& golden,
                                  const PixelRect& glyphs) {
    PictureDifference difference;
    // The buffer sizes must agree as well, because one offset indexes both pictures below.
    if (drawn.width != golden.width || drawn.height != golden.height ||
        drawn.rgba.size() != golden.rgba.size()) {
        difference.sizesDiffer = true;
        return difference;
    }
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * drawn.width + x) * 4;
            const uint8_t* a = &drawn.rgba[at];
            const uint8_t* b = &golden.rgba[at];
            ++difference.pixels;
            for (int channel = 0; channel < 3; ++channel)
                if (std::abs(a[channel] - b[channel]) > kLevelsApart) {
                    ++difference.apart;
                    // A pixel counts once, however many of its channels are off.
                    break;
                }
            if (Inside(glyphs, x, y) && Black(a) != Black(b))
                ++difference.glyphMismatches;
        }
    return difference;
}

bool SamePicture(const PictureDifference& difference) {
    // Multiplying avoids a rounded division: of 307200 pixels 307 may stray, but 308 may not.
    return !difference.sizesDiffer && difference.glyphMismatches == 0 &&
           difference.apart * kPixelsPerStray <= difference.pixels;
}
