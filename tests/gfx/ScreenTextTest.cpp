// Screen text: the glyph atlas's texture, where a line lands, what draws nothing, and
// the world state handed back to the frame afterwards.
#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "gfx/Projection.h"
#include "offscreen/DataFolders.h"
#include "tests/support/GLTest.h"

#include "gfx/GL.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Where ink fell in the frame.
struct Ink {
    int count = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1; // pixels from the top left
    bool allBlack = true;
};

using Matrix = std::array<float, 16>;

Matrix AsArray(const Matrix4& matrix) {
    Matrix m{};
    std::copy(matrix.m, matrix.m + 16, m.begin());
    return m;
}

// The world projection for a 640 x 480 window.
Matrix WorldProjection() {
    const Matrix4 before = ProjectionMatrix();
    LoadWorldProjection(640, 480);
    const Matrix m = AsArray(ProjectionMatrix());
    SetProjectionMatrix(before);
    return m;
}

class ScreenTextTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        CreateFontLists();
        ClearWhite();
    }
    void TearDown() override {
        FreeFontLists();
        GLTest::TearDown();
    }

    static void ClearWhite() {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    Ink InkInFrame() const {
        Ink ink;
        for (int y = 0; y < gl->Height(); ++y)
            for (int x = 0; x < gl->Width(); ++x) {
                Rgba p = gl->PixelFromTop(x, y);
                if (Near(p, 255, 255, 255, 0))
                    continue;
                ++ink.count;
                ink.allBlack = ink.allBlack && Near(p, 0, 0, 0, 0);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }
};

TEST_F(ScreenTextTest, TheAtlasIsATextureFromCreationToRelease) {
    const GLuint atlas = GlyphAtlasTexture();
    ASSERT_NE(atlas, 0u);
    EXPECT_TRUE(glIsTexture(atlas));
    FreeFontLists();
    EXPECT_FALSE(glIsTexture(atlas));
    EXPECT_EQ(GlyphAtlasTexture(), 0u);
    FreeFontLists(); // a second release is harmless
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A line is centred on cx by the 10-pixel rule, its baseline 4 pixels above y,
// in black whatever colour was current.
TEST_F(ScreenTextTest, LineIsBlackAndCentredAboutThePoint) {
    struct Case {
        int cx, y;
        std::string text;
    };
    const Case cases[] = {
        {320, 20, kCreditLine},
        {100, 240, "AB"},
        {500, 400, "Tolvara"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearWhite();
        SetDrawColour(1.0f, 0.0f, 0.0f);
        DrawText2D(c.cx, c.y, 640, 480, c.text);
        Ink ink = InkInFrame();
        const int n = static_cast<int>(c.text.size());
        ASSERT_GT(ink.count, 10 * n);
        EXPECT_TRUE(ink.allBlack);
        // Inside the line's cells, cx - 5n .. cx + 5n, and spanning most of them.
        EXPECT_GE(ink.left, c.cx - 5 * n);
        EXPECT_LE(ink.right, c.cx + 5 * n);
        EXPECT_GE(ink.right - ink.left + 1, 10 * n - 4);
        // No descenders in these texts: ink ends on the baseline row, y - 5,
        // and capitals stand about 11 pixels above it.
        EXPECT_NEAR(ink.bottom, c.y - 5, 1);
        EXPECT_GE(ink.top, c.y - 5 - 14);
        EXPECT_LE(ink.top, c.y - 5 - 8);
    }
}

// Codes 128..254 are Windows-1252; its holes, control codes, 0 and 255 draw nothing.
TEST_F(ScreenTextTest, EachCodeDrawsItsWindows1252Glyph) {
    struct Case {
        unsigned char code;
        bool ink;
    };
    const Case cases[] = {
        {'A', true},   {'~', true},   {' ', false},  {0x80, true}, // euro sign
        {0x9F, true},                                              // Y with diaeresis
        {0xE9, true},                                              // e with acute
        {0xFE, true},                                              // thorn
        {0x81, false}, {0x8D, false},                              // holes of the code page
        {0x01, false}, {0x00, false}, {0xFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        ClearWhite();
        DrawText2D(320, 240, 640, 480, std::string(1, static_cast<char>(c.code)));
        EXPECT_EQ(InkInFrame().count > 0, c.ink);
    }
}

// The raster position decides: outside the window, the whole line is lost.
TEST_F(ScreenTextTest, EmptyOrTooWideTextDrawsNothing) {
    struct Case {
        int cx;
        std::string text;
    };
    const Case cases[] = {
        {320, ""},
        {320, std::string(65, 'M')},     // 650 pixels in a 640-pixel window
        {320, std::string(100000, 'M')}, // far beyond it
        {4, "A"},                        // starts left of the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        ClearWhite();
        DrawText2D(c.cx, 20, 640, 480, c.text);
        EXPECT_EQ(InkInFrame().count, 0);
    }
}

// Afterwards: the enable flags as they were, the world projection and the
// caller's model-view matrix.
TEST_F(ScreenTextTest, WorldStateComesBack) {
    const GLenum flags[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND};
    const Toggle toggles[] = {Toggle::DepthTest, Toggle::FaceCulling, Toggle::Blending};
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "flags on" : "flags off");
        for (Toggle toggle : toggles)
            SetEnabled(toggle, before);
        SetProjectionMatrix(IdentityMatrix());
        SetModelViewMatrix(TranslationMatrix(1, 2, 3));
        const Matrix modelView = AsArray(ModelViewMatrix());

        DrawText2D(320, 20, 640, 480, kCreditLine);

        // GL itself and the drawing layer's record of it alike.
        for (GLenum flag : flags)
            EXPECT_EQ(glIsEnabled(flag) == GL_TRUE, before) << flag;
        for (Toggle toggle : toggles)
            EXPECT_EQ(Enabled(toggle), before);
        EXPECT_EQ(AsArray(ModelViewMatrix()), modelView);
        EXPECT_EQ(AsArray(ProjectionMatrix()), WorldProjection());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The world drawn after the text is textured, depth-tested and projected as
// usual: a near green square drawn before the text stays in front of a far red
// one drawn after it, which fills exactly the pixels the perspective gives it.
TEST_F(ScreenTextTest, WorldDrawnAfterTheTextLooksAsUsual) {
    const uint32_t green = SolidTexture(0, 255, 0);
    const uint32_t red = SolidTexture(255, 0, 0);
    auto square = [](uint32_t texture, float half, float z) {
        const DrawVertex corners[4] = {{-half, -half, z, 0, 0},
                                       {half, -half, z, 1, 0},
                                       {half, half, z, 1, 1},
                                       {-half, half, z, 0, 1}};
        UseShading(Shading::Texture, texture);
        DrawQuads(corners, 1);
    };
    LoadWorldProjection(640, 480);
    SetModelViewMatrix(IdentityMatrix());
    glCullFace(GL_BACK);
    SetDrawColour(1, 1, 1);
    square(green, 0.5f, -5); // 58 pixels either side of the centre

    DrawText2D(320, 20, 640, 480, kCreditLine);

    SetDrawColour(1, 1, 1); // the text leaves black; the frame sets its own colour
    square(red, 2.0f, -10); // 116 pixels either side
    EXPECT_TRUE(Near(gl->PixelFromTop(320, 240), 0, 255, 0)) << "depth test";
    EXPECT_TRUE(Near(gl->PixelFromTop(320 + 90, 240), 255, 0, 0)) << "texturing";
    EXPECT_TRUE(Near(gl->PixelFromTop(320, 240 - 100), 255, 0, 0));
    EXPECT_TRUE(Near(gl->PixelFromTop(320 + 125, 240), 255, 255, 255)) << "projection";
    EXPECT_TRUE(Near(gl->PixelFromTop(320, 240 + 125), 255, 255, 255)) << "projection";
}

// A minimised window (height 0) makes the aspect infinite: nothing shows and
// nothing breaks.
TEST_F(ScreenTextTest, ZeroHeightWindowIsHarmless) {
    DrawText2D(320, 20, 640, 0, kCreditLine);
    DrawText2D(0, 0, 0, 0, kCreditLine);
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(InkInFrame().count, 0);
}

// Before the atlas is made (or after it is released) text draws nothing and
// still hands the state back.
TEST_F(ScreenTextTest, WithoutTheAtlasTextIsSimplyNotShown) {
    FreeFontLists();
    ClearWhite();
    glEnable(GL_DEPTH_TEST);
    DrawText2D(320, 20, 640, 480, kCreditLine);
    DrawTextOnBackdrop2D(320, 100, 640, 480, kCreditLine);
    EXPECT_EQ(InkInFrame().allBlack, false); // only the pale backdrop
    ClearWhite();
    DrawText2D(320, 20, 640, 480, kCreditLine);
    EXPECT_EQ(InkInFrame().count, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(AsArray(ProjectionMatrix()), WorldProjection());
}

// The font is compiled in: making it reads no file and says nothing.
TEST_F(ScreenTextTest, TheFontIsMadeSilently) {
    FreeFontLists();
    testing::internal::CaptureStderr();
    CreateFontLists();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(GlyphAtlasTexture(), 0u);
}

} // namespace
