// GlyphAtlas: the screen font as one texture, made at build time by
// tolvara_make_glyph_atlas (tools/MakeGlyphAtlas.cpp) from the font the game's
// text uses, so that drawing text needs neither FreeType nor fontconfig.
//
// The data are generated into the build folder (GlyphAtlasData.cpp); this
// header is what they define. Codes are Windows-1252 bytes, 1..254.
#pragma once

#include <cstdint>

constexpr int kAtlasFirstCode = 1;
constexpr int kAtlasLastCode = 254;

// One glyph: its 1-bit bitmap at (x, y) in the atlas, and how it sits on the
// line, as a bitmap font places it: its top-left pixel is `left` pixels right
// of the pen and `top` pixels above the baseline; the pen then moves on by
// `advance`. A glyph without ink has width and height 0.
struct AtlasGlyph {
    uint16_t x, y;
    uint16_t width, height;
    int16_t left, top;
    float advance;
};

// The atlas is a power of two on each side, one byte a texel (255 ink, 0 none),
// rows top first.
extern const int kGlyphAtlasWidth;
extern const int kGlyphAtlasHeight;
extern const uint8_t kGlyphAtlasTexels[];
// Indexed by code; entries 0 and 255 are empty glyphs that do not move the pen.
extern const AtlasGlyph kAtlasGlyphs[256];
