// The page's PNG writer (web/StbPng, stb_image_write) against the desktop's
// (libpng): every kind of picture the game writes decodes, with libpng, to
// exactly the pixels it was given, as the desktop's file does, and bad
// pictures are refused by both with the same reason.
#include "gfx/PngFile.h"
#include "web/StbPng.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A PNG decoded by libpng: its size, whether it has alpha, and its samples
// top row first.
struct DecodedPng {
    bool ok = false;
    uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<uint8_t> samples;
};

DecodedPng DecodeWithLibpng(const std::string& bytes) {
    DecodedPng decoded;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return decoded;
    decoded.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = decoded.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.samples.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.samples.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return decoded;
}

// A picture with a different colour in every sample, so that a row or
// channel out of place shows.
std::vector<uint8_t> MadePixels(int width, int height, int bytesPerPixel) {
    std::vector<uint8_t> data(static_cast<size_t>(width * height * bytesPerPixel));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 37 + i / 7) & 255);
    return data;
}

// What a file of those pixels holds, top row first: 3 or 4 channels.
std::vector<uint8_t> ExpectedSamples(const std::vector<uint8_t>& data, const PngPixels& pixels) {
    const int channels = pixels.keepAlpha && pixels.bytesPerPixel == 4 ? 4 : 3;
    std::vector<uint8_t> samples;
    for (int row = 0; row < pixels.height; ++row) {
        const int sourceRow = pixels.bottomUp ? pixels.height - 1 - row : row;
        for (int x = 0; x < pixels.width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.push_back(data[static_cast<size_t>(
                    (sourceRow * pixels.width + x) * pixels.bytesPerPixel + c)]);
    }
    return samples;
}

struct PictureCase {
    const char* name;
    int width, height, bytesPerPixel;
    bool keepAlpha, bottomUp;
};

// The game's frames (RGB read bottom up), the map (RGB top down), the icon
// (RGBA with alpha), RGBA written without alpha, and odd sizes.
const PictureCase kPictures[] = {
    {"a 640 x 480 frame read back bottom up", 640, 480, 3, false, true},
    {"a map, top down", 257, 131, 3, false, false},
    {"an icon with alpha", 48, 48, 4, true, false},
    {"four bytes a pixel, the fourth dropped", 33, 17, 4, false, true},
    {"one pixel", 1, 1, 3, false, false},
    {"one row", 1001, 1, 3, false, true},
    {"one column", 1, 999, 4, true, true},
};

TEST(StbPng, DecodesToThePixelsGivenAsTheDesktopsFileDoes) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = MadePixels(c.width, c.height, c.bytesPerPixel);
        PngPixels pixels;
        pixels.width = c.width;
        pixels.height = c.height;
        pixels.data = data.data();
        pixels.bytesPerPixel = c.bytesPerPixel;
        pixels.keepAlpha = c.keepAlpha;
        pixels.bottomUp = c.bottomUp;

        std::string page, desktop, reason;
        ASSERT_TRUE(stbpng::EncodePng(pixels, page, reason)) << reason;
        ASSERT_TRUE(EncodePng(pixels, desktop, reason)) << reason;
        const DecodedPng fromPage = DecodeWithLibpng(page);
        const DecodedPng fromDesktop = DecodeWithLibpng(desktop);
        ASSERT_TRUE(fromPage.ok);
        ASSERT_TRUE(fromDesktop.ok);
        EXPECT_EQ(fromPage.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(fromPage.height, static_cast<uint32_t>(c.height));
        EXPECT_EQ(fromPage.alpha, c.keepAlpha);
        EXPECT_EQ(fromPage.alpha, fromDesktop.alpha);
        EXPECT_TRUE(fromPage.samples == ExpectedSamples(data, pixels));
        EXPECT_TRUE(fromPage.samples == fromDesktop.samples);
    }
}

TEST(StbPng, RefusesWhatTheDesktopRefusesWithTheSameReason) {
    const std::vector<uint8_t> data = MadePixels(4, 4, 4);
    struct Bad {
        const char* name;
        int width, height, bytesPerPixel;
        bool withData;
    };
    const Bad kBad[] = {
        {"no width", 0, 4, 3, true},     {"negative height", 4, -1, 3, true},
        {"too wide", 40000, 1, 3, true}, {"two bytes a pixel", 4, 4, 2, true},
        {"no pixels", 4, 4, 3, false},
    };
    for (const Bad& b : kBad) {
        SCOPED_TRACE(b.name);
        PngPixels pixels;
        pixels.width = b.width;
        pixels.height = b.height;
        pixels.bytesPerPixel = b.bytesPerPixel;
        pixels.data = b.withData ? data.data() : nullptr;
        std::string page = "old", desktop, pageReason, desktopReason;
        EXPECT_FALSE(stbpng::EncodePng(pixels, page, pageReason));
        EXPECT_FALSE(EncodePng(pixels, desktop, desktopReason));
        EXPECT_TRUE(page.empty());
        EXPECT_EQ(pageReason, desktopReason);
        EXPECT_NE(pageReason.find("empty or too large"), std::string::npos) << pageReason;
    }
}

} // namespace
