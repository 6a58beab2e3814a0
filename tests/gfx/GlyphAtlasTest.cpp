// The glyph atlas made at build time draws the very glyphs the game's text
// shows today: for every code, the pixels the font's display lists put on the
// frame are the atlas's ink placed by the atlas's metrics, and the pen moves
// on by the atlas's advance. And the atlas is a texture every GL takes.
#include "gfx/FontUnit.h"
#include "gfx/GlyphAtlas.h"
#include "tests/support/GLTest.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

namespace {

// Where the pen starts, in window pixels from the bottom left: room on every
// side for the widest glyph and its descent.
constexpr int kPenX = 40;
constexpr int kPenY = 40;

class GlyphAtlasTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        CreateFontLists();
    }
    void TearDown() override {
        FreeFontLists();
        GLTest::TearDown();
    }

    // Draws one code's display list in black on white at the pen; returns
    // where the pen went.
    float DrawWithFontLists(int code) {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glColor3f(0.0f, 0.0f, 0.0f); // latched by the raster position
        glWindowPos2i(kPenX, kPenY);
        glCallList(FontListOf(code));
        GLfloat raster[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
        return raster[0];
    }

    // True where the atlas puts ink for the glyph drawn at the pen, in frame
    // pixels from the top left.
    bool AtlasInk(const AtlasGlyph& glyph, int x, int y) const {
        const int column = x - (kPenX + glyph.left);
        const int row = y - (gl->Height() - kPenY - glyph.top);
        if (column < 0 || row < 0 || column >= glyph.width || row >= glyph.height)
            return false;
        return kGlyphAtlasTexels[static_cast<size_t>(glyph.y + row) * kGlyphAtlasWidth + glyph.x +
                                 column] != 0;
    }
};

TEST_F(GlyphAtlasTest, EveryCodeDrawsTheSamePixelsAndAdvanceAsTheFont) {
    ASSERT_TRUE(RecordedMessageBoxes().empty());
    int inkedCodes = 0;
    for (int code = kAtlasFirstCode; code <= kAtlasLastCode; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const AtlasGlyph& glyph = kAtlasGlyphs[code];
        const float penAfter = DrawWithFontLists(code);
        EXPECT_EQ(penAfter - kPenX, glyph.advance);
        const std::vector<uint8_t>& frame = gl->Frame();
        int wrong = 0, ink = 0;
        for (int y = 0; y < gl->Height(); ++y)
            for (int x = 0; x < gl->Width(); ++x) {
                const bool drawn = frame[(static_cast<size_t>(y) * gl->Width() + x) * 4] == 0;
                ink += drawn;
                wrong += drawn != AtlasInk(glyph, x, y);
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ, of " << ink << " drawn";
        inkedCodes += ink > 0;
    }
    // The font was found and drew: letters, digits, accented letters and signs.
    EXPECT_GT(inkedCodes, 180);
}

TEST(GlyphAtlasLayoutTest, APowerOfTwoTextureWithGlyphsApart) {
    auto powerOfTwo = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    EXPECT_TRUE(powerOfTwo(kGlyphAtlasWidth)) << kGlyphAtlasWidth;
    EXPECT_TRUE(powerOfTwo(kGlyphAtlasHeight)) << kGlyphAtlasHeight;
    for (int code : {0, 255}) {
        EXPECT_EQ(kAtlasGlyphs[code].width, 0);
        EXPECT_EQ(kAtlasGlyphs[code].advance, 0.0f);
    }
    // Each texel belongs to one glyph at most, with an empty texel round every
    // glyph, so that no lookup inside a glyph reaches a neighbour's ink.
    std::vector<int> owner(static_cast<size_t>(kGlyphAtlasWidth) * kGlyphAtlasHeight, 0);
    for (int code = kAtlasFirstCode; code <= kAtlasLastCode; ++code) {
        const AtlasGlyph& g = kAtlasGlyphs[code];
        if (g.width == 0)
            continue;
        SCOPED_TRACE("code " + std::to_string(code));
        ASSERT_GE(g.x, 1);
        ASSERT_GE(g.y, 1);
        ASSERT_LE(g.x + g.width + 1, kGlyphAtlasWidth);
        ASSERT_LE(g.y + g.height + 1, kGlyphAtlasHeight);
        for (int y = g.y - 1; y <= g.y + g.height; ++y)
            for (int x = g.x - 1; x <= g.x + g.width; ++x) {
                int& who = owner[static_cast<size_t>(y) * kGlyphAtlasWidth + x];
                const bool inside = x >= g.x && y >= g.y && x < g.x + g.width && y < g.y + g.height;
                if (inside)
                    EXPECT_EQ(who, 0) << "shares a texel with code " << who;
                else
                    EXPECT_EQ(kGlyphAtlasTexels[static_cast<size_t>(y) * kGlyphAtlasWidth + x], 0)
                        << "ink in the gap at " << x << ", " << y;
                if (inside)
                    who = code;
            }
    }
}

} // namespace
