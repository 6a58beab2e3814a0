// tolvara_make_glyph_atlas: renders the screen font into one texture and its
// glyph metrics, as C++ source (gfx/GlyphAtlas.h), at build time.
//
//   tolvara_make_glyph_atlas OUT.cpp [OUT.png]
//
// The font is the one the game's text uses: a bold "Courier New" of 16 pixels
// as fontconfig matches it (Liberation Mono Bold on Debian), each code of
// Windows-1252 rendered 1-bit by FreeType. FreeType and fontconfig are needed
// here only, never by the program that draws the atlas.
#include "gfx/PngFile.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

static const char* const kFontFamily = "Courier New";
static constexpr int kFontPixels = 16;
static constexpr int kFirstCode = 1;
static constexpr int kLastCode = 254;
static constexpr int kAtlasWidth = 256;
// Empty texels between glyphs, so that a filtered lookup never reaches a neighbour.
static constexpr int kGap = 1;

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0, left = 0, top = 0;
    float advance = 0.0f;
    std::vector<uint8_t> ink; // width x height, 255 or 0, rows top first
};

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

// The file and face index fontconfig matches for the wanted font, as the game asks.
static bool MatchFont(std::string& file, int& index) {
    if (!FcInit())
        return false;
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
    const bool found =
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found)
        file = reinterpret_cast<const char*>(path);
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    return found;
}

// The glyph of one code, 1-bit: a pixel is ink where FreeType's coverage is
// at least half. A code the face lacks (or cannot render) only moves the pen,
// by the face's widest advance.
static Glyph RenderGlyph(FT_Library library, FT_Face face, int code) {
    Glyph glyph;
    const uint32_t codePoint = CodePointOf(code);
    const FT_UInt index = codePoint == 0 ? 0 : FT_Get_Char_Index(face, codePoint);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        glyph.advance = static_cast<float>(face->size->metrics.max_advance) / 64.0f;
        return glyph;
    }
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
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
        const unsigned char* source = top + static_cast<ptrdiff_t>(row) * grey.pitch;
        for (int x = 0; x < glyph.width; ++x)
            if (source[x] * 2 >= greys)
                glyph.ink[static_cast<size_t>(row) * glyph.width + x] = 255;
    }
    FT_Bitmap_Done(library, &grey);
    return glyph;
}

// Places the glyphs in rows, left to right, and returns the height the rows
// take, made a power of two.
static int PackGlyphs(std::vector<Glyph>& glyphs) {
    int x = kGap, y = kGap, rowHeight = 0;
    for (Glyph& glyph : glyphs) {
        if (glyph.width == 0)
            continue;
        if (x + glyph.width + kGap > kAtlasWidth) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + kGap;
        rowHeight = std::max(rowHeight, glyph.height);
    }
    const int used = y + rowHeight + kGap;
    int height = 1;
    while (height < used)
        height *= 2;
    return height;
}

static std::vector<uint8_t> AtlasTexels(const std::vector<Glyph>& glyphs, int height) {
    std::vector<uint8_t> texels(static_cast<size_t>(kAtlasWidth) * height, 0);
    for (const Glyph& glyph : glyphs)
        for (int row = 0; row < glyph.height; ++row)
            for (int x = 0; x < glyph.width; ++x)
                texels[static_cast<size_t>(glyph.y + row) * kAtlasWidth + glyph.x + x] =
                    glyph.ink[static_cast<size_t>(row) * glyph.width + x];
    return texels;
}

static std::string AtlasSource(const std::vector<Glyph>& glyphs, const std::vector<uint8_t>& texels,
                               int height, const std::string& fontFile) {
    std::ostringstream out;
    // Advances are whole 64ths of a pixel: six decimals write them exactly.
    out << std::fixed << std::setprecision(6);
    out << "// Generated by tolvara_make_glyph_atlas from " << fontFile << "; do not edit.\n"
        << "#include \"gfx/GlyphAtlas.h\"\n\n"
        << "const int kGlyphAtlasWidth = " << kAtlasWidth << ";\n"
        << "const int kGlyphAtlasHeight = " << height << ";\n"
        << "const uint8_t kGlyphAtlasTexels[] = {";
    for (size_t n = 0; n < texels.size(); ++n)
        out << (n % 32 == 0 ? "\n    " : "") << int(texels[n]) << ",";
    out << "\n};\n\nconst AtlasGlyph kAtlasGlyphs[256] = {\n    {0, 0, 0, 0, 0, 0, 0.0f},\n";
    for (const Glyph& g : glyphs)
        out << "    {" << g.x << ", " << g.y << ", " << g.width << ", " << g.height << ", "
            << g.left << ", " << g.top << ", " << g.advance << "f}, // " << (&g - &glyphs[0] + 1)
            << "\n";
    out << "    {0, 0, 0, 0, 0, 0, 0.0f},\n};\n";
    return out.str();
}

static bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

static bool WriteAtlasPng(const std::string& path, const std::vector<uint8_t>& texels, int height) {
    // Black ink on white, for a look at the atlas.
    std::vector<uint8_t> rgb;
    rgb.reserve(texels.size() * 3);
    for (uint8_t texel : texels)
        rgb.insert(rgb.end(), 3, static_cast<uint8_t>(255 - texel));
    PngPixels pixels;
    pixels.width = kAtlasWidth;
    pixels.height = height;
    pixels.data = rgb.data();
    std::string reason;
    if (!WritePngFile(path, pixels, PngTarget::Replace, reason)) {
        std::fprintf(stderr, "tolvara_make_glyph_atlas: %s\n", reason.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: tolvara_make_glyph_atlas OUT.cpp [OUT.png]\n", stderr);
        return 2;
    }
    std::string fontFile;
    int faceIndex = 0;
    if (!MatchFont(fontFile, faceIndex)) {
        std::fprintf(stderr, "tolvara_make_glyph_atlas: fontconfig finds no font for \"%s\"\n",
                     kFontFamily);
        return 1;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fputs("tolvara_make_glyph_atlas: FreeType could not start\n", stderr);
        return 1;
    }
    if (FT_New_Face(library, fontFile.c_str(), faceIndex, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kFontPixels) != 0) {
        std::fprintf(stderr, "tolvara_make_glyph_atlas: cannot load %d-pixel glyphs from %s\n",
                     kFontPixels, fontFile.c_str());
        FT_Done_FreeType(library);
        return 1;
    }
    std::vector<Glyph> glyphs;
    for (int code = kFirstCode; code <= kLastCode; ++code)
        glyphs.push_back(RenderGlyph(library, face, code));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FcFini();

    const int height = PackGlyphs(glyphs);
    const std::vector<uint8_t> texels = AtlasTexels(glyphs, height);
    if (!WriteText(argv[1], AtlasSource(glyphs, texels, height, fontFile))) {
        std::fprintf(stderr, "tolvara_make_glyph_atlas: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 && !WriteAtlasPng(argv[2], texels, height))
        return 1;
    return 0;
}
