// FontUnit: a bitmap font in display lists, and one line of text over the frame.
//
// Owns the FreeType library and face (the font handle) and a block of 256
// display lists, one per character code, from CreateFontLists to
// FreeFontLists. Glyphs are rendered 1-bit by
// FreeType and stored as glBitmap calls, one list per character code.
#include "gfx/FontUnit.h"

#include "gfx/FontGlyphs.h"
#include "gfx/Projection.h"

#include <GL/gl.h>

#include <climits>
#include <cstdio>
#include <vector>

// DrawText2D's centring rule: glyphs are about this many pixels wide.
static constexpr double kHalfGlyphWidth = 5.0;
static constexpr double kBaselineLift = 4.0;

static FT_Library library = nullptr;
static FT_Face face = nullptr;
static constexpr GLsizei kCodeCount = 256;
static GLuint firstList = 0; // the list of code 0; 0 while there are none

uint32_t FontListOf(int code) {
    if (firstList == 0 || code < kFirstFontCode || code > kLastFontCode)
        return 0;
    return firstList + static_cast<GLuint>(code);
}

// ---- Building the lists ----------------------------------------------------

static void ReleaseFace() {
    if (face != nullptr)
        FT_Done_Face(face);
    face = nullptr;
    if (library != nullptr)
        FT_Done_FreeType(library);
    library = nullptr;
}

static bool OpenFace(const std::string& file, int index) {
    ReleaseFace();
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        std::fprintf(stderr, "tolvara: FreeType could not start; screen text is not shown.\n");
        return false;
    }
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
        face = nullptr;
        ReleaseFace();
        std::fprintf(stderr, "tolvara: cannot load the font \"%s\"; screen text is not shown.\n",
                     file.c_str());
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, kScreenFontPixels) != 0) {
        ReleaseFace();
        std::fprintf(stderr,
                     "tolvara: the font \"%s\" has no %d-pixel size; screen text is not shown.\n",
                     file.c_str(), kScreenFontPixels);
        return false;
    }
    return true;
}

// A glyph with no ink: only moves the raster position. Mesa reports running
// out of memory for a null image in a display list, even of size 0.
static void BlankGlyph(float advance) {
    static const GLubyte noBits = 0;
    glBitmap(0, 0, 0.0f, 0.0f, advance, 0.0f, &noBits);
}

// Compiles list `code`: the glyph's bitmap placed by its origin, then the
// raster position moved on by its advance. A code without ink only moves.
static void BuildGlyphList(int code) {
    glNewList(firstList + static_cast<GLuint>(code), GL_COMPILE);
    const FontGlyph glyph = RenderScreenGlyph(library, face, code);
    if (glyph.width == 0 || glyph.height == 0) {
        BlankGlyph(glyph.advance);
        glEndList();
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
    glBitmap(glyph.width, glyph.height, static_cast<float>(-glyph.left),
             static_cast<float>(glyph.height - glyph.top), glyph.advance, 0.0f, bits.data());
    glEndList();
}

static void FreeLists() {
    if (firstList != 0)
        glDeleteLists(firstList, kCodeCount);
    firstList = 0;
}

static void BuildAllLists() {
    FreeLists();
    firstList = glGenLists(kCodeCount);
    if (firstList == 0) {
        std::fprintf(stderr, "tolvara: no display lists for the font; screen text is not shown.\n");
        return;
    }
    // The bitmaps are packed byte-tight; the caller's unpacking state comes back after.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (int code = kFirstFontCode; code <= kLastFontCode; ++code)
        BuildGlyphList(code);
    glPopClientAttrib();
}

void CreateFontLists() {
    std::string file;
    int index = 0;
    if (!MatchScreenFont(file, index)) {
        std::fprintf(stderr,
                     "tolvara: fontconfig finds no font for \"%s\"; screen text is not "
                     "shown.\n",
                     kScreenFontFamily);
        return;
    }
    if (OpenFace(file, index))
        BuildAllLists();
}

bool CreateFontListsFromFile(const std::string& fontFile) {
    if (!OpenFace(fontFile, 0))
        return false;
    BuildAllLists();
    return true;
}

// ---- Drawing ---------------------------------------------------------------

// The backdrop behind a line drawn on one: a pale grey, mostly opaque, so that
// the black text stands out over sky, stone and brick alike and the world
// still shows faintly through. Over black its blend is still light enough for
// a contrast of about 10 : 1.
static constexpr float kBackdropColour[4] = {0.95f, 0.95f, 0.92f, 0.85f};
static constexpr double kBackdropMargin = 3.0;  // pixels around the glyphs
static constexpr double kBackdropAscent = 15.0; // pixels above the baseline
static constexpr double kBackdropDescent = 5.0; // and below it

// One line of text in black, on the backdrop when asked.
static void DrawLine2D(int32_t cx, int32_t y, int32_t width, int32_t height,
                       const std::string& text, bool onBackdrop) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LIST_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    glMatrixMode(GL_PROJECTION);
    LoadTextProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    const GLsizei count =
        text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<GLsizei>(text.size());
    if (onBackdrop && count > 0) {
        const double halfWidth = kHalfGlyphWidth * count + kBackdropMargin;
        const double baseline = y - kBaselineLift;
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4fv(kBackdropColour);
        glRectd(cx - halfWidth, baseline - kBackdropAscent - kBackdropMargin, cx + halfWidth,
                baseline + kBackdropDescent);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    }
    // The colour must be set before the raster position, which latches it.
    glColor3f(0.0f, 0.0f, 0.0f);
    glRasterPos3d(cx - kHalfGlyphWidth * count, y - kBaselineLift, 0.0);
    // A raster position outside the window is invalid and the line is not drawn.
    if (count > 0 && firstList != 0) {
        glListBase(firstList);
        glCallLists(count, GL_UNSIGNED_BYTE, text.data());
    }

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glEnable(GL_TEXTURE_2D);
    LoadWorldProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void DrawText2D(int32_t cx, int32_t y, int32_t width, int32_t height, const std::string& text) {
    DrawLine2D(cx, y, width, height, text, false);
}

void DrawTextOnBackdrop2D(int32_t cx, int32_t y, int32_t width, int32_t height,
                          const std::string& text) {
    DrawLine2D(cx, y, width, height, text, true);
}

// ---- Shut-down -------------------------------------------------------------

void FreeFontLists() {
    FreeLists();
    ReleaseFace();
}
