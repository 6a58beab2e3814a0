// Decoding JPEG files into RGB and the bottom-up RGBA layout of textures,
// without a GL context.
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "tests/textures/JpegSamples.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Checks the decoder against pictures whose samples are known, and the texture layout against
// bytes written out by hand. The decoding tests encode a picture, write it to a temporary folder
// and read it back by path. Samples are compared within a tolerance because JPEG rounds even at
// quality 100, while the layout test involves no JPEG and compares exactly.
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
    // The sizes must agree before the loop below, which indexes both vectors with the same i.
    ASSERT_EQ(picture.rgb.size(), rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
        ASSERT_TRUE(NearSample(picture.rgb[i], rgb[i], kRoundTripTolerance))
            << "sample " << i << ": " << int(picture.rgb[i]) << " for " << int(rgb[i]);
}

TEST(DecodeJpegFile, SpreadsGreyScaleOverAllThreeChannels) {
    const int width = 16, height = 8;
    std::vector<uint8_t> grey;
    // The largest value is 30 + 12 * 15 + 3 * 7 = 231, so no sample wraps round in its byte.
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
        // The channels must be exactly equal, since one grey sample feeds all three; the tolerance
        // applies only to how near that sample is to the original.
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
            // Full ink is stored as 0 and no ink as 255, so white paper becomes four bytes of 255.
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
        // Probes row 4, column 4 of each block, away from its edges. For block 1 of the 40 pixel
        // wide picture that is pixel 4 * 40 + 8 + 4 = 172, byte 516.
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
    // The width of 32 is one over this limit while the height of 8 is well within it, so one long
    // side is enough for a refusal. The second call shows that a side equal to the limit is
    // accepted.
    EXPECT_FALSE(DecodeJpegFile(path, 31, picture, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(DecodeJpegFile(path, 32, picture, error)) << error;
}
