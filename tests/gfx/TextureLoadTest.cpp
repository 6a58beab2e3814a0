// Loading JPEG files into texture objects: the texture's pixels and
// parameters, and every way a file can fail to load.
#include "gfx/Textures.h"
#include "tests/support/GLTest.h"
#include "offscreen/DataFolders.h"
#include "tests/support/JpegSamples.h"

#include "gfx/GL.h"

#include <filesystem>

// The tests compare the whole recorded string, so the path must be spelled exactly as it was
// passed to the loader.
static std::string FailureMessage(const std::string& path) {
    return "BMP Unit|Couldn't load JPG - \"" + path + "\"";
}

// Counts this process's open descriptors through Linux's /proc. The directory iterator holds one
// itself, so only the difference between two counts means anything.
static size_t OpenFileCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Queries whatever is bound to GL_TEXTURE_2D, so it relies on the loader leaving its texture
// bound.
static GLint BoundTexParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// A level that was never defined reports size 0, which is how a test sees where the mipmap chain
// ends.
static GLint LevelSize(GLint level, GLenum which) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

using TextureLoad = GLTest;

TEST_F(TextureLoad, MakesAnUprightMipmappedTextureAndLeavesItBound) {
    const int width = 16, height = 8;
    const std::vector<uint8_t> rgb = GradientRgb(width, height);
    TempDir dir;
    const std::string path = dir.Write("gradient.jpg", EncodeJpeg(width, height, JCS_RGB, rgb));

    uint32_t slot = 0;
    ASSERT_TRUE(TextureFromFile(path, slot));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ASSERT_NE(slot, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), slot);

    EXPECT_EQ(BoundTexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // GL_LINEAR minification samples level 0 only, so no drawing would reveal a missing chain; the
    // level sizes have to be checked instead.
    EXPECT_EQ(BoundTexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    GLint envMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_MODULATE);
    // The whole chain down to 1 x 1: 16x8, 8x4, 4x2, 2x1, 1x1.
    EXPECT_EQ(LevelSize(4, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(LevelSize(4, GL_TEXTURE_HEIGHT), 1);

    // These must stop the test on failure: glGetTexImage writes as many bytes as the level holds,
    // and the buffer has room for just 16 * 8 * 4 = 512.
    ASSERT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), width);
    ASSERT_EQ(LevelSize(0, GL_TEXTURE_HEIGHT), height);
    std::vector<uint8_t> texels(width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // Texture row 0 holds the picture's bottom row.
            const uint8_t* want = &rgb[((height - 1 - row) * width + x) * 3];
            const uint8_t* got = &texels[(row * width + x) * 4];
            // JPEG is lossy, so colours are compared with Near rather than for equality. For texel
            // 3,0 the wanted bytes start at (7 * 16 + 3) * 3 = 345 and the read ones at 12.
            ASSERT_TRUE(Near(Rgba{got[0], got[1], got[2], got[3]}, want[0], want[1], want[2], 4))
                << "texel " << x << "," << row;
            // The file carries no alpha, so the texture must come out fully opaque.
            ASSERT_EQ(got[3], 255);
        }
}

TEST_F(TextureLoad, OnePixelPictureGivesAOneLevelChain) {
    TempDir dir;
    const std::string path = dir.Write("dot.jpg", EncodeJpeg(1, 1, JCS_RGB, {200, 100, 50}));
    uint32_t slot = 0;
    ASSERT_TRUE(ReadJpegTexture(path, slot));
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(LevelSize(1, GL_TEXTURE_WIDTH), 0);
}

// Nothing is shared by path: each load makes its own texture object, even while the first still
// exists.
TEST_F(TextureLoad, LoadingTheSameFileTwiceGivesTwoTextures) {
    TempDir dir;
    const std::string path = dir.Write("twice.jpg", EncodeJpeg(8, 8, JCS_RGB, GradientRgb(8, 8)));
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(TextureFromFile(path, first));
    ASSERT_TRUE(TextureFromFile(path, second));
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
}

TEST_F(TextureLoad, EveryBadFileIsReportedAndLeavesTheSlotAlone) {
    const std::string good = EncodeJpeg(64, 64, JCS_RGB, GradientRgb(64, 64), 90);
    // Counted from the frame header's marker, byte 4 is the sample precision, 5 and 6 the height,
    // 7 and 8 the width, high byte first. Patching them leaves the compressed data as it was, so
    // the header alone makes the file bad.
    const size_t frame = FrameHeaderOffset(good);
    std::string huge = good; // 60000 = 0xEA60 for both sides
    huge[frame + 5] = huge[frame + 7] = static_cast<char>(0xEA);
    huge[frame + 6] = huge[frame + 8] = static_cast<char>(0x60);
    std::string overBudget = good; // 5000 = 0x1388 for both sides: 95 MB of RGBA
    overBudget[frame + 5] = overBudget[frame + 7] = static_cast<char>(0x13);
    overBudget[frame + 6] = overBudget[frame + 8] = static_cast<char>(0x88);
    std::string twelveBit = good;
    twelveBit[frame + 4] = 12;
    std::string noise(4096, '\0');
    // A fixed seed gives the same bytes on each run. The unsigned arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (char& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    noise[0] = 0x12; // surely not the JPEG start marker

    struct Case {
        const char* what;
        const char* file;
        bool written;
        std::string bytes;
        const char* reason; // part of the decoder's error; nullptr: no reader runs
    };
    const Case cases[] = {
        {"missing file", "missing.jpg", false, "", "no such file"},
        {"empty file", "empty.jpg", true, "", "Empty input file"},
        {"truncated file", "half.jpg", true, good.substr(0, good.size() / 2), "Premature end"},
        {"no end marker", "open.jpg", true, good.substr(0, good.size() - 2), "Premature end"},
        {"random bytes", "noise.jpg", true, noise, "Not a JPEG file"},
        {"60000 x 60000 header", "huge.jpg", true, huge, "too large"},
        {"5000 x 5000 header", "big.jpg", true, overBudget, "at most 64 MB"},
        {"12-bit samples", "deep.jpg", true, twelveBit, "precision"},
        {"upper-case ending", "upper.JPG", true, good, nullptr},
    };

    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.written ? dir.Write(c.file, c.bytes) : dir.Path() + "/" + c.file;
        // Counted once the file is written, so that a difference at the end can only come from the
        // load and the decode.
        const size_t filesBefore = OpenFileCount();
        // Drops the previous case's message, which would break the exact comparison below.
        RecordedMessageBoxes().clear();

        // A non-zero marker shows up a loader that clears the slot on failure as well as one that
        // fills it.
        uint32_t slot = 77;
        EXPECT_FALSE(TextureFromFile(path, slot));
        EXPECT_EQ(slot, 77u);
        if (c.reason != nullptr) {
            EXPECT_EQ(RecordedMessageBoxes(), std::vector<std::string>{FailureMessage(path)});
            // The message names only the path, so the file is decoded again directly to check the
            // reason. Even a file cut off halfway must leave no partial pixels behind.
            DecodedPicture picture;
            std::string error;
            EXPECT_FALSE(DecodeJpegFile(path, kMaxPictureSide, picture, error));
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_TRUE(picture.rgb.empty());
        } else {
            // An ending in capitals is refused silently, although the bytes are a good JPEG.
            EXPECT_TRUE(RecordedMessageBoxes().empty());
        }
        EXPECT_EQ(OpenFileCount(), filesBefore);
    }
}
