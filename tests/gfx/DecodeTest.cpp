// Decoding JPEG files into RGB and the bottom-up RGBA layout of textures,
// without a GL context.
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "tests/support/JpegSamples.h"

#include <gtest/gtest.h>

#include <cstdlib>

static constexpr int kRoundTripTolerance = 4;

static bool NearSample(int actual, int expected, int tolerance) {
    return std::abs(actual - expected) <= tolerance;
}

TEST(BottomUpRgba, PutsTheBottomRowFirstAndMakesEveryPixelOpaque) {
    // Top row red, green; bottom row blue, white.
    DecodedPicture picture{2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
    const std::vector<uint8_t> expected = {0,   0, 255, 255, 255, 255, 255, 255,
                                           255, 0, 0,   255, 0,   255, 0,   255};
    EXPECT_EQ(BottomUpRgba(picture), expected);
}

TEST(DecodeJpegFile, GivesBackAnEncodedPictureRowByRowFromTheTop) {
    const int width = 24, height = 16; // not square: a swapped side would show
    const std::vector<uint8_t> rgb = GradientRgb(width, height);
    TempDir dir;
    const std::string path = dir.Write("gradient.jpg", EncodeJpeg(width, height, JCS_RGB, rgb));

    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodeJpegFile(path, kMaxPictureSide, picture, error)) << error;
    ASSERT_EQ(picture.width, 24u);
    ASSERT_EQ(picture.height, 16u);
    ASSERT_EQ(picture.rgb.size(), rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
        ASSERT_TRUE(NearSample(picture.rgb[i], rgb[i], kRoundTripTolerance))
            << "sample " << i << ": " << int(picture.rgb[i]) << " for " << int(rgb[i]);
}

TEST(DecodeJpegFile, SpreadsGreyScaleOverAllThreeChannels) {
    const int width = 16, height = 8;
    std::vector<uint8_t> grey;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.push_back(static_cast<uint8_t>(30 + 12 * x + 3 * y));
    TempDir dir;
    const std::string path = dir.Write("grey.jpg", EncodeJpeg(width, height, JCS_GRAYSCALE, grey));

    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodeJpegFile(path, kMaxPictureSide, picture, error)) << error;
    ASSERT_EQ(picture.rgb.size(), grey.size() * 3);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* p = &picture.rgb[i * 3];
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel " << i;
        EXPECT_TRUE(NearSample(p[0], grey[i], kRoundTripTolerance)) << "pixel " << i;
    }
}

TEST(DecodeJpegFile, ConvertsAdobeCmykToRgb) {
    // Five 8 x 8 blocks (one JPEG block each, so colours do not bleed), with
    // the inks stored inverted as Adobe's programs write them.
    struct Ink {
        uint8_t c, m, y, k; // ink amounts, 255 = full
        uint8_t r, g, b;    // the colour on white paper
    };
    const Ink inks[] = {
        {0, 0, 0, 0, 255, 255, 255}, {255, 0, 0, 0, 0, 255, 255}, {0, 255, 0, 0, 255, 0, 255},
        {0, 0, 255, 0, 255, 255, 0}, {0, 0, 0, 255, 0, 0, 0},
    };
    const int blocks = sizeof inks / sizeof inks[0];
    const int width = 8 * blocks, height = 8;
    std::vector<uint8_t> cmyk;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Ink& ink = inks[x / 8];
            for (uint8_t amount : {ink.c, ink.m, ink.y, ink.k})
                cmyk.push_back(static_cast<uint8_t>(255 - amount));
        }
    TempDir dir;
    const std::string path = dir.Write("cmyk.jpg", EncodeJpeg(width, height, JCS_CMYK, cmyk));

    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodeJpegFile(path, kMaxPictureSide, picture, error)) << error;
    ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(width) * height * 3);
    for (int i = 0; i < blocks; ++i) {
        const uint8_t* p = &picture.rgb[(4 * width + 8 * i + 4) * 3];
        EXPECT_TRUE(NearSample(p[0], inks[i].r, 6) && NearSample(p[1], inks[i].g, 6) &&
                    NearSample(p[2], inks[i].b, 6))
            << "block " << i << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

TEST(DecodeJpegFile, RefusesASideBeyondTheGivenLimitBeforeDecoding) {
    TempDir dir;
    const std::string path = dir.Write("wide.jpg", EncodeJpeg(32, 8, JCS_RGB, GradientRgb(32, 8)));
    DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(DecodeJpegFile(path, 31, picture, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(DecodeJpegFile(path, 32, picture, error)) << error;
}

// The JPEG bytes with the frame header's height and width replaced.
static std::string WithDeclaredSize(std::string jpeg, uint16_t width, uint16_t height) {
    const size_t frame = FrameHeaderOffset(jpeg);
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

static bool DecodeBytes(const std::string& jpeg, DecodedPicture& picture, std::string& error) {
    return DecodeJpegBytes(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(),
                           kMaxPictureSide, picture, error);
}

TEST(DecodeJpegBytes, DecodesWhatTheFileReaderDecodesProgressiveFilesToo) {
    const std::vector<uint8_t> rgb = GradientRgb(24, 16);
    for (JpegScans scans : {JpegScans::Sequential, JpegScans::Progressive}) {
        const std::string jpeg = EncodeJpeg(24, 16, JCS_RGB, rgb, 100, scans);
        TempDir dir;
        DecodedPicture fromFile, fromBytes;
        std::string error;
        ASSERT_TRUE(DecodeJpegFile(dir.Write("p.jpg", jpeg), kMaxPictureSide, fromFile, error))
            << error;
        ASSERT_TRUE(DecodeBytes(jpeg, fromBytes, error)) << error;
        EXPECT_EQ(fromBytes.width, 24u);
        EXPECT_EQ(fromBytes.height, 16u);
        EXPECT_EQ(fromBytes.rgb, fromFile.rgb);
        for (size_t i = 0; i < rgb.size(); ++i)
            ASSERT_TRUE(NearSample(fromBytes.rgb[i], rgb[i], kRoundTripTolerance)) << i;
    }
}

// A file of a few hundred bytes can declare any size. What it declares must
// be refused before the decoder or the game take memory for it, and a file
// that would keep the decoder busy for long must be refused as well.
TEST(DecodeJpegBytes, BoundsMemoryAndWorkFromTheHeaderOn) {
    const std::vector<uint8_t> rgb = GradientRgb(16, 16);
    const std::string sequential = EncodeJpeg(16, 16, JCS_RGB, rgb, 90);
    const std::string progressive = EncodeJpeg(16, 16, JCS_RGB, rgb, 90, JpegScans::Progressive);
    std::vector<uint8_t> grey(16 * 16, 128);
    const std::string greyProgressive =
        EncodeJpeg(16, 16, JCS_GRAYSCALE, grey, 90, JpegScans::Progressive);
    struct Case {
        const char* what;
        std::string jpeg;
        const char* reason; // part of the error; nullptr: decodes
    };
    const Case cases[] = {
        // 4096 x 4096 RGBA is exactly the budget: not refused for its size,
        // only for the data that is not there.
        {"4096 x 4096 declared", WithDeclaredSize(sequential, 4096, 4096), "remature end"},
        {"one row more", WithDeclaredSize(sequential, 4096, 4097), "at most 64 MB"},
        {"16384 x 16384 declared", WithDeclaredSize(sequential, 16384, 16384), "at most 64 MB"},
        {"a side past the limit", WithDeclaredSize(sequential, 16385, 1), "a side"},
        // A progressive file keeps every coefficient of the picture: 6 bytes a
        // pixel in three full-size components, over the decoder's budget.
        {"progressive 4096 x 4096 colour", WithDeclaredSize(progressive, 4096, 4096),
         "Backing store"},
        {"progressive 4096 x 4096 grey", WithDeclaredSize(greyProgressive, 4096, 4096),
         "remature end"},
        {"190 scans", EncodeJpeg(16, 16, JCS_RGB, rgb, 90, JpegScans::OneScanPerBand),
         "more than 100 scans"},
        {"64 scans in grey", EncodeJpeg(16, 16, JCS_GRAYSCALE, grey, 90, JpegScans::OneScanPerBand),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedPicture picture;
        std::string error;
        const bool decoded = DecodeBytes(c.jpeg, picture, error);
        if (c.reason == nullptr) {
            EXPECT_TRUE(decoded) << error;
            continue;
        }
        EXPECT_FALSE(decoded);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(picture.rgb.empty());
    }
}
