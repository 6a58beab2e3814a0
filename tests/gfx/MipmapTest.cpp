// The mipmapped textures MakeTexture builds hold, level by level, what
// gluBuild2DMipmaps (the reference the game once used) builds from the same
// picture: bit for bit for sides that are powers of two, within a level for
// pictures rescaled first. The levels every shipped picture is prepared with
// at start-up are GLU's, bit for bit.
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "tests/support/GLTest.h"

#include "gfx/GL.h"
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using MipmapTest = GLTest;

std::vector<uint8_t> NoisyPicture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (uint8_t& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return pixels;
}

// Every level of the bound texture, as RGBA bytes, until GL has no more.
std::vector<std::vector<uint8_t>> Levels() {
    std::vector<std::vector<uint8_t>> levels;
    for (GLint level = 0;; ++level) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width == 0 || height == 0)
            return levels;
        std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        levels.push_back(texels);
    }
}

TEST_F(MipmapTest, EveryLevelIsWhatGluBuildsFromTheSamePicture) {
    struct Size {
        int width, height;
    } sizes[] = {{512, 512}, {256, 64}, {64, 256}, {1, 16},  {16, 1},
                 {2, 2},     {1, 1},    {100, 60}, {96, 48}, {3, 5}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const std::vector<uint8_t> picture = NoisyPicture(size.width, size.height);
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size.width, size.height, GL_RGBA,
                          GL_UNSIGNED_BYTE, picture.data());
        const std::vector<std::vector<uint8_t>> want = Levels();

        const GLuint made = MakeTexture(static_cast<uint16_t>(size.width),
                                        static_cast<uint16_t>(size.height), picture.data());
        const std::vector<std::vector<uint8_t>> got = Levels();
        ASSERT_EQ(got.size(), want.size());
        // Sides that are powers of two are halved exactly as GLU halves them.
        // Others are first rescaled by an area average of our own, which may
        // round a texel one level apart from GLU's.
        const bool powersOfTwo =
            (size.width & (size.width - 1)) == 0 && (size.height & (size.height - 1)) == 0;
        for (size_t level = 0; level < want.size(); ++level) {
            ASSERT_EQ(got[level].size(), want[level].size()) << "level " << level;
            int furthest = 0;
            for (size_t n = 0; n < want[level].size(); ++n)
                furthest = std::max(furthest, std::abs(got[level][n] - want[level][n]));
            EXPECT_LE(furthest, powersOfTwo ? 0 : 1) << "level " << level;
        }
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR);
        glDeleteTextures(1, &made);
        glDeleteTextures(1, &reference);
    }
}

TEST_F(MipmapTest, EveryShippedPictureIsPreparedWithGlusLevels) {
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ShippedDataDir())) {
        if (entry.path().extension() != ".jpg")
            continue;
        ++pictures;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        DecodedPicture decoded;
        std::string error;
        ASSERT_TRUE(DecodeJpegFile(path, kMaxPictureSide, decoded, error)) << error;
        const std::vector<uint8_t> pixels = BottomUpRgba(decoded);
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, static_cast<GLint>(decoded.width),
                          static_cast<GLint>(decoded.height), GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels.data());
        const std::vector<std::vector<uint8_t>> want = Levels();
        glDeleteTextures(1, &reference);

        const PreparedPicture prepared = PreparePicture(path, kMaxPictureSide);
        ASSERT_EQ(prepared.error, "");
        EXPECT_EQ(prepared.width, decoded.width);
        EXPECT_EQ(prepared.height, decoded.height);
        ASSERT_EQ(prepared.levels.size(), want.size());
        for (size_t level = 0; level < want.size(); ++level)
            EXPECT_TRUE(prepared.levels[level] == want[level]) << "level " << level;
    }
    EXPECT_GE(pictures, 11);
}

} // namespace
