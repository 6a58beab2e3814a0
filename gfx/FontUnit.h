// FontUnit: a bitmap font in display lists, and one line of text over the frame.
//
// Owns a block of 256 display lists from glGenLists, one per character code
// (list = the block's first + code; codes 0 and 255 have no glyph and draw
// nothing), built from a monospaced bold font found through fontconfig, and
// the FreeType face they came from, from CreateFontLists to FreeFontLists.
// Codes 128..254 are Windows-1252.
#pragma once

#include <cstdint>
#include <string>

// The character codes that have glyphs.
constexpr int kFirstFontCode = 1;
constexpr int kLastFontCode = 254;

// The display list of a character code's glyph; 0 (no list) for a code
// without a glyph and while there are no font lists.
uint32_t FontListOf(int code);

// The shaders' font: the glyph atlas made at build time (gfx/GlyphAtlas.h)
// as a texture, 0 while there is none.
uint32_t GlyphAtlasTexture();

// With the shaders, uploads the glyph atlas instead (no FreeType or
// fontconfig). Otherwise builds the glyph display lists; needs a current rendering context. When no
// font can be found or loaded it says why on stderr and builds no lists, so
// that text simply does not show.
void CreateFontLists();

// The same from one font file instead of the fontconfig match. False (with
// the reason on stderr) when the file cannot be loaded.
bool CreateFontListsFromFile(const std::string& fontFile);

// Draws text in black centred about cx (about 10 pixels a character) with its
// baseline near y, in window pixels from the top left; width and height are
// the client size. Restores the world projection afterwards.
void DrawText2D(int32_t cx, int32_t y, int32_t width, int32_t height, const std::string& text);

// The same on a pale backdrop just larger than the line, so that it reads over
// any part of the world; an empty text draws nothing.
void DrawTextOnBackdrop2D(int32_t cx, int32_t y, int32_t width, int32_t height,
                          const std::string& text);

// Deletes the glyph display lists and releases the font.
void FreeFontLists();
