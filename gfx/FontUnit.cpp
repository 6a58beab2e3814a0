// FontUnit: a bitmap font in display lists, and one line of text over the frame.
//
// Owns the FreeType library and face (the font handle) and a block of 256
// display lists, one per character code, from CreateFontLists to
// FreeFontLists. Glyphs are rendered 1-bit by
// FreeType and stored as glBitmap calls, one list per character code.
#include "gfx/FontUnit.h"

#include "gfx/DrawingLayer.h"
#include "gfx/FontGlyphs.h"
#include "gfx/GlyphAtlas.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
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

// ---- The glyph atlas (the shaders' font) -----------------------------------

static GLuint atlasTexture = 0; // 0 while there is none

// The atlas made at build time, as a one-channel texture sampled texel for
// texel: the glyphs keep their exact pixels.
static void UploadGlyphAtlas() {
    if (atlasTexture != 0)
        glDeleteTextures(1, &atlasTexture);
    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kGlyphAtlasWidth, kGlyphAtlasHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, kGlyphAtlasTexels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

uint32_t GlyphAtlasTexture() {
    return atlasTexture;
}

void CreateFontLists() {
    if (CurrentRenderer() == Renderer::Shaders) {
        UploadGlyphAtlas();
        return;
    }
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

// Mesa places a bitmap this far past the raster position before rounding
// down, so that a position a rounding error short of a pixel edge keeps it.
static constexpr double kBitmapNudge = 0.0001;

// The same line with the shaders: the backdrop a blended quad, each glyph a
// quad of its atlas pixels placed where a bitmap at the raster position would
// land, in window pixels with y up.
static void DrawLineWithShaders(int32_t cx, int32_t y, int32_t width, int32_t height,
                                const std::string& text, bool onBackdrop) {
    const bool depthTested = glIsEnabled(GL_DEPTH_TEST);
    const bool culled = glIsEnabled(GL_CULL_FACE);
    const Matrix4 modelView = ModelViewMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    LoadTextProjection(width, height);
    SetModelViewMatrix(IdentityMatrix());
    const size_t count = text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : text.size();
    if (onBackdrop && count > 0) {
        const double halfWidth = kHalfGlyphWidth * static_cast<double>(count) + kBackdropMargin;
        const float left = static_cast<float>(cx - halfWidth);
        const float right = static_cast<float>(cx + halfWidth);
        const float top = static_cast<float>(y - kBaselineLift - kBackdropAscent - kBackdropMargin);
        const float bottom = static_cast<float>(y - kBaselineLift + kBackdropDescent);
        const DrawVertex corners[4] = {{left, top, 0, 0, 0},
                                       {left, bottom, 0, 0, 0},
                                       {right, bottom, 0, 0, 0},
                                       {right, top, 0, 0, 0}};
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        UseShading(Shading::Colour);
        SetDrawColour(kBackdropColour[0], kBackdropColour[1], kBackdropColour[2],
                      kBackdropColour[3]);
        DrawQuads(corners, 1);
        glDisable(GL_BLEND);
    }
    // The raster position of the line's start; outside the window a bitmap
    // line is not drawn at all, and neither is this one.
    const double penStart = cx - kHalfGlyphWidth * static_cast<double>(count);
    const double baseline = height - (y - kBaselineLift); // window pixels, y up
    const bool inside =
        penStart >= 0.0 && penStart <= width && baseline >= 0.0 && baseline <= height;
    if (count > 0 && inside && atlasTexture != 0) {
        std::vector<DrawVertex> quads;
        quads.reserve(count * 4);
        double pen = penStart;
        const float atlasW = static_cast<float>(kGlyphAtlasWidth);
        const float atlasH = static_cast<float>(kGlyphAtlasHeight);
        for (size_t n = 0; n < count; ++n) {
            const AtlasGlyph& glyph = kAtlasGlyphs[static_cast<unsigned char>(text[n])];
            if (glyph.width > 0 && glyph.height > 0) {
                const float x0 = static_cast<float>(std::floor(pen + glyph.left + kBitmapNudge));
                const float y0 = static_cast<float>(
                    std::floor(baseline - (glyph.height - glyph.top) + kBitmapNudge));
                const float x1 = x0 + glyph.width, y1 = y0 + glyph.height;
                const float s0 = glyph.x / atlasW, s1 = (glyph.x + glyph.width) / atlasW;
                const float tTop = glyph.y / atlasH, tBottom = (glyph.y + glyph.height) / atlasH;
                const DrawVertex corners[4] = {{x0, y0, 0, s0, tBottom},
                                               {x1, y0, 0, s1, tBottom},
                                               {x1, y1, 0, s1, tTop},
                                               {x0, y1, 0, s0, tTop}};
                quads.insert(quads.end(), corners, corners + 4);
            }
            pen += glyph.advance;
        }
        LoadMapProjection(width, height);
        UseShading(Shading::InkMask, atlasTexture);
        SetDrawColour(0.0f, 0.0f, 0.0f);
        DrawQuads(quads.data(), quads.size() / 4);
    }
    SetDrawColour(0.0f, 0.0f, 0.0f); // the credit line leaves the colour black, as ever
    if (depthTested)
        glEnable(GL_DEPTH_TEST);
    if (culled)
        glEnable(GL_CULL_FACE);
    LoadWorldProjection(width, height);
    SetModelViewMatrix(modelView);
}

// One line of text in black, on the backdrop when asked.
static void DrawLine2D(int32_t cx, int32_t y, int32_t width, int32_t height,
                       const std::string& text, bool onBackdrop) {
    if (CurrentRenderer() == Renderer::Shaders) {
        DrawLineWithShaders(cx, y, width, height, text, onBackdrop);
        return;
    }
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
    if (atlasTexture != 0)
        glDeleteTextures(1, &atlasTexture);
    atlasTexture = 0;
    FreeLists();
    ReleaseFace();
}
