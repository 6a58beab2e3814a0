// Screen text: the glyph lists, where a line lands, what draws nothing, and
// the world state handed back to the frame afterwards.
#include "game/GameRuntime.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "gfx/Projection.h"
#include "offscreen/DataFolders.h"
#include "tests/support/GLTest.h"

#include <GL/gl.h>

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

using Matrix = std::array<GLdouble, 16>;

Matrix Current(GLenum which) {
    Matrix m{};
    glGetDoublev(which, m.data());
    return m;
}

// The world projection for a 640 x 480 window, as GLU builds it.
Matrix WorldProjection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    LoadWorldProjection(640, 480);
    Matrix m = Current(GL_PROJECTION_MATRIX);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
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

TEST_F(ScreenTextTest, ListsExistPerCodeFromCreationToRelease) {
    for (int code : {1, 32, 65, 128, 233, 254})
        EXPECT_TRUE(glIsList(FontListOf(code))) << code;
    // Codes 0 and 255 have no glyph.
    EXPECT_FALSE(glIsList(FontListOf(0)));
    EXPECT_FALSE(glIsList(FontListOf(255)));
    std::vector<GLuint> names;
    for (int code = 1; code <= 254; ++code)
        names.push_back(FontListOf(code));
    FreeFontLists();
    for (GLuint name : names)
        ASSERT_FALSE(glIsList(name)) << name;
    EXPECT_EQ(FontListOf('A'), 0u);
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
        glColor3f(1.0f, 0.0f, 0.0f);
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

// Afterwards: the enable flags as they were, except texturing (always on),
// the world projection, the caller's model-view matrix and matrix mode.
TEST_F(ScreenTextTest, WorldStateComesBack) {
    const GLenum flags[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_LIGHTING};
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "flags on" : "flags off");
        for (GLenum flag : flags)
            before ? glEnable(flag) : glDisable(flag);
        before ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        const Matrix modelView = Current(GL_MODELVIEW_MATRIX);

        DrawText2D(320, 20, 640, 480, kCreditLine);

        for (GLenum flag : flags)
            EXPECT_EQ(glIsEnabled(flag) == GL_TRUE, before) << flag;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(Current(GL_MODELVIEW_MATRIX), modelView);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_EQ(Current(GL_PROJECTION_MATRIX), WorldProjection());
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
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-half, -half, z);
        glTexCoord2f(1, 0);
        glVertex3f(half, -half, z);
        glTexCoord2f(1, 1);
        glVertex3f(half, half, z);
        glTexCoord2f(0, 1);
        glVertex3f(-half, half, z);
        glEnd();
    };
    glMatrixMode(GL_PROJECTION);
    LoadWorldProjection(640, 480);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCullFace(GL_BACK);
    glColor3f(1, 1, 1);
    square(green, 0.5f, -5); // 58 pixels either side of the centre

    DrawText2D(320, 20, 640, 480, kCreditLine);

    glColor3f(1, 1, 1);     // the text leaves black; the frame sets its own colour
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
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
}

// Without a usable font the game goes on: one line on stderr says why, no
// lists exist and text draws nothing while still handing the state back.
TEST_F(ScreenTextTest, WithoutAFontTextIsSimplyNotShown) {
    TempDir dir;
    const std::string notAFont = dir.Write("broken.ttf", "this is no font");
    for (const std::string& file : {dir.Path() + "/missing.ttf", notAFont}) {
        SCOPED_TRACE(file);
        FreeFontLists();
        ClearWhite();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CreateFontListsFromFile(file));
        DrawText2D(320, 20, 640, 480, kCreditLine);
        DrawText2D(320, 20, 640, 480, kCreditLine);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(file), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_FALSE(glIsList(FontListOf('A')));
        EXPECT_EQ(InkInFrame().count, 0);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(Current(GL_PROJECTION_MATRIX), WorldProjection());
    }
}

TEST_F(ScreenTextTest, TheInstalledFontLoadsSilently) {
    FreeFontLists();
    testing::internal::CaptureStderr();
    CreateFontLists();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(glIsList(FontListOf('A')));
}

} // namespace
