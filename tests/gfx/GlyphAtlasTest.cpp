// The glyph atlas made at build time draws the very glyphs the game's text
// always showed: for every code, the pixels the font's bitmaps put on the
// frame (FreeType's 1-bit glyphs drawn with glBitmap, the reference the game
// used to draw with) are the atlas's ink placed by the atlas's metrics, the
// pen moves on by the atlas's advance, and a line the game draws from the
// atlas covers exactly the reference's pixels. And the atlas is a texture
// every GL takes.
#include "gfx/DrawingLayer.h"
#include "gfx/FontGlyphs.h"
#include "gfx/FontUnit.h"
#include "gfx/GlyphAtlas.h"
#include "gfx/Frame.h"
#include "tests/support/GLTest.h"

#define GL_GLEXT_PROTOTYPES 1
#include "gfx/GL.h"
#include <GL/glext.h>

#include <string>
#include <vector>

namespace {

// Where the pen starts, in window pixels from the bottom left: room on every
// side for the widest glyph and its descent.
constexpr int kPenX = 40;
constexpr int kPenY = 40;

// The reference: the screen font through fontconfig and FreeType, each glyph
// a glBitmap that moves the raster position on by its advance.
class ReferenceFont {
  public:
    ReferenceFont() {
        std::string file;
        int index = 0;
        if (!MatchScreenFont(file, index) || FT_Init_FreeType(&library_) != 0)
            return;
        if (FT_New_Face(library_, file.c_str(), index, &face_) != 0 ||
            FT_Set_Pixel_Sizes(face_, 0, kScreenFontPixels) != 0)
            return;
        for (int code = kAtlasFirstCode; code <= kAtlasLastCode; ++code)
            glyphs_[code] = RenderScreenGlyph(library_, face_, code);
        loaded_ = true;
    }
    ~ReferenceFont() {
        if (face_ != nullptr)
            FT_Done_Face(face_);
        if (library_ != nullptr)
            FT_Done_FreeType(library_);
    }
    bool Loaded() const { return loaded_; }

    // Draws the code's bitmap in black at the current raster position.
    void DrawGlyph(int code) const {
        const FontGlyph& glyph = glyphs_[code];
        static const GLubyte noBits = 0;
        if (glyph.width == 0 || glyph.height == 0) {
            glBitmap(0, 0, 0.0f, 0.0f, glyph.advance, 0.0f, &noBits);
            return;
        }
        const int stride = (glyph.width + 7) / 8;
        // glBitmap wants rows bottom-up, most significant bit leftmost.
        std::vector<GLubyte> bits(static_cast<size_t>(stride) * glyph.height, 0);
        for (int r = 0; r < glyph.height; ++r) {
            GLubyte* target = &bits[static_cast<size_t>(glyph.height - 1 - r) * stride];
            for (int x = 0; x < glyph.width; ++x)
                if (glyph.ink[static_cast<size_t>(r) * glyph.width + x] != 0)
                    target[x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBitmap(glyph.width, glyph.height, static_cast<float>(-glyph.left),
                 static_cast<float>(glyph.height - glyph.top), glyph.advance, 0.0f, bits.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool loaded_ = false;
    FontGlyph glyphs_[256];
};

class GlyphAtlasTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(font_.Loaded()) << "the screen font is not installed";
        CreateFontLists();
    }
    void TearDown() override {
        FreeFontLists();
        GLTest::TearDown();
    }

    static void ClearWhite() {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Draws the reference glyphs of text in black on white from the pen at
    // window pixel (x, y), y up; returns where the pen went.
    float DrawReference(const std::string& text, int x, int y) {
        EndShaderDrawing();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glColor3f(0.0f, 0.0f, 0.0f); // latched by the raster position
        glWindowPos2i(x, y);
        for (unsigned char code : text)
            font_.DrawGlyph(code);
        GLfloat raster[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
        return raster[0];
    }

    // Draws one code's reference glyph at the pen; returns where the pen went.
    float DrawWithFontLists(int code) {
        ClearWhite();
        return DrawReference(std::string(1, static_cast<char>(code)), kPenX, kPenY);
    }

    ReferenceFont font_;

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

// A whole line as the game draws it from the atlas covers the very pixels the
// reference's bitmaps cover from the same raster position: the credit line,
// and every code with glyphs in lines that fit the window.
TEST_F(GlyphAtlasTest, ALineFromTheAtlasCoversTheReferencesPixelsExactly) {
    std::vector<std::string> lines = {kCreditLine};
    for (int first = kAtlasFirstCode; first <= kAtlasLastCode; first += 40) {
        std::string line;
        for (int code = first; code < first + 40 && code <= kAtlasLastCode; ++code)
            line += static_cast<char>(code);
        lines.push_back(line);
    }
    const int width = gl->Width(), height = gl->Height();
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const int cx = width / 2, y = height / 2;
        ClearWhite();
        // DrawText2D's raster position: 5 pixels a character left of cx, the
        // baseline 4 pixels above y, in pixels from the top.
        const int count = static_cast<int>(line.size());
        DrawReference(line, cx - 5 * count, height - (y - 4));
        const std::vector<uint8_t> reference = gl->Frame();
        ClearWhite();
        DrawText2D(cx, y, width, height, line);
        const std::vector<uint8_t>& drawn = gl->Frame();
        int wrong = 0, ink = 0;
        for (size_t p = 0; p < reference.size(); p += 4) {
            const bool inked = reference[p] == 0;
            ink += inked;
            wrong += inked != (drawn[p] == 0 && drawn[p + 1] == 0 && drawn[p + 2] == 0);
        }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(wrong, 0) << "pixels that differ, of " << ink << " inked";
    }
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
