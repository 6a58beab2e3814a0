// FontGlyphs: the screen font's glyphs as 1-bit bitmaps with their metrics,
// from fontconfig and FreeType. The one source of the text's pixels: the
// build-time glyph atlas (tools/MakeGlyphAtlas) that the game's font
// (gfx/FontUnit) draws from is rendered through it. Owns nothing between
// calls.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

// A bold "Courier New" of 16 pixels; on Linux fontconfig picks a
// metric-compatible face (Liberation Mono Bold).
extern const char* const kScreenFontFamily;
constexpr int kScreenFontPixels = 16;

// One glyph: its top-left pixel `left` pixels right of the pen and `top`
// pixels above the baseline, then the pen moves on by `advance`. A glyph
// without ink has width and height 0.
struct FontGlyph {
    int width = 0, height = 0, left = 0, top = 0;
    float advance = 0.0f;
    std::vector<uint8_t> ink; // width x height, 255 ink or 0, rows top first
};

// The file and face index fontconfig matches for the screen font; false when
// it finds none.
bool MatchScreenFont(std::string& file, int& index);

// The glyph of one Windows-1252 code from a face set to kScreenFontPixels,
// rendered 1-bit: ink where FreeType's coverage is at least half. A code the
// face lacks (or cannot render) only moves the pen, by the face's widest advance.
FontGlyph RenderScreenGlyph(FT_Library library, FT_Face face, int code);
