// FontGlyphs: fontconfig's match for the screen font and FreeType's 1-bit glyphs.
#include "gfx/FontGlyphs.h"

#include <fontconfig/fontconfig.h>
#include FT_BITMAP_H

#include <cstddef>

const char* const kScreenFontFamily = "Courier New";

// Unicode code point of a Windows-1252 byte, 0 where the code page has none.
static uint32_t CodePointOf(int code) {
    // Indexed by code - 0x80, so 0x80 gives 0x20AC. The zeros mark bytes without a character,
    // which RenderScreenGlyph treats like a glyph the face lacks.
    static const uint16_t k80to9F[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    if (code >= 0x80 && code <= 0x9F)
        return k80to9F[code - 0x80];
    // Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode code point, so 0xE9 stays 0xE9.
    return static_cast<uint32_t>(code);
}

bool MatchScreenFont(std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kScreenFontFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kScreenFontPixels);
    // Both substitutions must come before FcFontMatch, which expects a pattern with the
    // configuration's rules applied and the unset properties filled in.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    // The string belongs to match, so it is copied into file before match is destroyed.
    FcChar8* path = nullptr;
    const bool found =
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found)
        file = reinterpret_cast<const char*>(path);
    // Stays 0, the file's first face, when the match carries no index.
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    return found;
}

FontGlyph RenderScreenGlyph(FT_Library library, FT_Face face, int code) {
    FontGlyph glyph;
    const uint32_t codePoint = CodePointOf(code);
    // Index 0 is the face's missing-glyph shape; treating it as a failure keeps that shape off the
    // text.
    const FT_UInt index = codePoint == 0 ? 0 : FT_Get_Char_Index(face, codePoint);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        // FreeType's metrics are in 64ths of a pixel: 640 means 10 pixels.
        glyph.advance = static_cast<float>(face->size->metrics.max_advance) / 64.0f;
        return glyph;
    }
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // One byte per pixel whatever FreeType rendered, top row first.
    FT_Bitmap grey;
    // Initialised first so that FT_Bitmap_Done is valid even when the conversion fails.
    FT_Bitmap_Init(&grey);
    // A glyph without pixels, such as a space, leaves here with its advance set and its ink empty.
    if (FT_Bitmap_Convert(library, &slot->bitmap, &grey, 1) != 0 || grey.width == 0 ||
        grey.rows == 0) {
        FT_Bitmap_Done(library, &grey);
        return glyph;
    }
    glyph.width = static_cast<int>(grey.width);
    glyph.height = static_cast<int>(grey.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    const int greys = grey.num_grays > 0 ? grey.num_grays : 2;
    // An upward-flowing bitmap keeps its top row at the end of the buffer.
    const unsigned char* top =
        grey.pitch < 0 ? grey.buffer - static_cast<ptrdiff_t>(glyph.height - 1) * grey.pitch
                       : grey.buffer;
    glyph.ink.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
    for (int row = 0; row < glyph.height; ++row) {
        // With a pitch of -8 and 3 rows, top is buffer + 16 and row 2 reads from buffer itself.
        const unsigned char* source = top + static_cast<ptrdiff_t>(row) * grey.pitch;
        for (int x = 0; x < glyph.width; ++x)
            if (source[x] * 2 >= greys)
                glyph.ink[static_cast<size_t>(row) * glyph.width + x] = 255;
    }
    FT_Bitmap_Done(library, &grey);
    return glyph;
}
