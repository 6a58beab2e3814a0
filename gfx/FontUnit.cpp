// FontUnit: the screen font from the glyph atlas made at build time, and one
// line of text over the frame.
//
// Owns the atlas texture from CreateFontLists to FreeFontLists. The glyphs'
// pixels and places are those a bitmap font drawn at a raster position had:
// each glyph is a quad of its own atlas texels, sampled one for one.
#include "gfx/FontUnit.h"

#include "gfx/DrawingLayer.h"
#include "gfx/GlyphAtlas.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"

#include "gfx/GL.h"

#include <climits>
#include <cmath>
#include <vector>

// DrawText2D's centring rule: glyphs are about this many pixels wide.
static constexpr double kHalfGlyphWidth = 5.0;
static constexpr double kBaselineLift = 4.0;

// ---- The glyph atlas ------------------------------------------------------

static GLuint atlasTexture = 0; // 0 while there is none

// The atlas made at build time, as a one-channel texture sampled texel for
// texel: the glyphs keep their exact pixels.
static void UploadGlyphAtlas() {
    if (atlasTexture != 0)
        glDeleteTextures(1, &atlasTexture);
    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    TextureBoundElsewhere();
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
    UploadGlyphAtlas();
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

// One line of text in black, on the backdrop when asked: the backdrop a
// blended quad, each glyph a quad of its atlas pixels placed where a bitmap
// at the raster position would land, in window pixels with y up.
static void DrawLine2D(int32_t cx, int32_t y, int32_t width, int32_t height,
                       const std::string& text, bool onBackdrop) {
    const bool depthTested = Enabled(Toggle::DepthTest);
    const bool culled = Enabled(Toggle::FaceCulling);
    const bool blended = Enabled(Toggle::Blending);
    const Matrix4 modelView = ModelViewMatrix();
    SetEnabled(Toggle::DepthTest, false);
    SetEnabled(Toggle::FaceCulling, false);
    SetEnabled(Toggle::Blending, false);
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
        SetEnabled(Toggle::Blending, true);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        UseShading(Shading::Colour);
        SetDrawColour(kBackdropColour[0], kBackdropColour[1], kBackdropColour[2],
                      kBackdropColour[3]);
        DrawQuads(corners, 1);
        SetEnabled(Toggle::Blending, false);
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
        SetEnabled(Toggle::DepthTest, true);
    if (culled)
        SetEnabled(Toggle::FaceCulling, true);
    if (blended)
        SetEnabled(Toggle::Blending, true);
    LoadWorldProjection(width, height);
    SetModelViewMatrix(modelView);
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
}
