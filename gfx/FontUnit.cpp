// FontUnit: a bitmap font in display lists, and one line of text over the frame.
//
// Owns the FreeType library and face (the font handle) and a block of 256
// display lists, one per character code, from CreateFontLists to
// FreeFontLists. Glyphs are rendered 1-bit by
// FreeType and stored as glBitmap calls, one list per character code.
#include "gfx/FontUnit.h"

#include "gfx/Projection.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <climits>
#include <cstdio>
#include <vector>

// A bold "Courier New" of 16 pixels; on Linux fontconfig picks a
// metric-compatible face (Liberation Mono Bold).
static const char* const kFontFamily = "Courier New";
static constexpr int kFontPixels = 16;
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

// Unicode code point of a Windows-1252 byte, 0 where the code page has none.
static uint32_t CodePointOf(int code) {
    static const uint16_t k80to9F[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    if (code >= 0x80 && code <= 0x9F)
        return k80to9F[code - 0x80];
    return static_cast<uint32_t>(code);
}

static void ReleaseFace() {
    if (face != nullptr)
        FT_Done_Face(face);
    face = nullptr;
    if (library != nullptr)
        FT_Done_FreeType(library);
    library = nullptr;
}

// Asks fontconfig for the file that best matches the wanted face.
static bool FindFontFile(std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFontFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kFontPixels);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found)
        file = reinterpret_cast<const char*>(path);
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    return found;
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
    if (FT_Set_Pixel_Sizes(face, 0, kFontPixels) != 0) {
        ReleaseFace();
        std::fprintf(stderr,
                     "tolvara: the font \"%s\" has no %d-pixel size; screen text is not shown.\n",
                     file.c_str(), kFontPixels);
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
// raster position moved on by its advance. A code without a glyph only moves.
static void BuildGlyphList(int code, float blankAdvance) {
    glNewList(firstList + static_cast<GLuint>(code), GL_COMPILE);
    uint32_t codePoint = CodePointOf(code);
    FT_UInt glyphIndex = codePoint == 0 ? 0 : FT_Get_Char_Index(face, codePoint);
    if (glyphIndex == 0 ||
        FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        BlankGlyph(blankAdvance);
        glEndList();
        return;
    }
    FT_GlyphSlot slot = face->glyph;
    float advance = static_cast<float>(slot->advance.x) / 64.0f;
    // One byte per pixel whatever FreeType rendered, top row first.
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
    if (FT_Bitmap_Convert(library, &slot->bitmap, &grey, 1) != 0 || grey.width == 0 ||
        grey.rows == 0) {
        FT_Bitmap_Done(library, &grey);
        BlankGlyph(advance);
        glEndList();
        return;
    }
    const int width = static_cast<int>(grey.width);
    const int rows = static_cast<int>(grey.rows);
    const int stride = (width + 7) / 8;
    const int greys = grey.num_grays > 0 ? grey.num_grays : 2;
    // glBitmap wants rows bottom-up, most significant bit leftmost.
    std::vector<GLubyte> bits(static_cast<size_t>(stride) * rows, 0);
    // An upward-flowing bitmap keeps its top row at the end of the buffer.
    const unsigned char* top =
        grey.pitch < 0 ? grey.buffer - static_cast<ptrdiff_t>(rows - 1) * grey.pitch : grey.buffer;
    for (int r = 0; r < rows; ++r) {
        const unsigned char* source = top + static_cast<ptrdiff_t>(r) * grey.pitch;
        GLubyte* target = &bits[static_cast<size_t>(rows - 1 - r) * stride];
        for (int x = 0; x < width; ++x)
            if (source[x] * 2 >= greys)
                target[x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
    }
    FT_Bitmap_Done(library, &grey);
    glBitmap(width, rows, static_cast<float>(-slot->bitmap_left),
             static_cast<float>(rows - slot->bitmap_top), advance, 0.0f, bits.data());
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
    float blankAdvance = static_cast<float>(face->size->metrics.max_advance) / 64.0f;
    // The bitmaps are packed byte-tight; the caller's unpacking state comes back after.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (int code = kFirstFontCode; code <= kLastFontCode; ++code)
        BuildGlyphList(code, blankAdvance);
    glPopClientAttrib();
}

void CreateFontLists() {
    std::string file;
    int index = 0;
    if (!FindFontFile(file, index)) {
        std::fprintf(stderr,
                     "tolvara: fontconfig finds no font for \"%s\"; screen text is not "
                     "shown.\n",
                     kFontFamily);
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
