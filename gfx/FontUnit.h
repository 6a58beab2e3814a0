// FontUnit: the screen font, and one line of text over the frame.
//
// Owns the glyph atlas's texture (gfx/GlyphAtlas.h: the screen font, a bold
// monospaced face, rendered at build time) from CreateFontLists to
// FreeFontLists; drawing needs neither FreeType nor fontconfig. Codes 1..254
// have glyphs (128..254 are Windows-1252); 0 and 255 draw nothing.
#pragma once

#include <cstdint>
#include <string>

// The character codes that have glyphs.
constexpr int kFirstFontCode = 1;
constexpr int kLastFontCode = 254;

// The glyph atlas as a texture, 0 while there is none.
uint32_t GlyphAtlasTexture();

// Uploads the glyph atlas; needs a current rendering context.
void CreateFontLists();

// Draws text in black centred about cx (about 10 pixels a character) with its
// baseline near y, in window pixels from the top left; width and height are
// the client size. Restores the world projection afterwards.
void DrawText2D(int32_t cx, int32_t y, int32_t width, int32_t height, const std::string& text);

// The same on a pale backdrop just larger than the line, so that it reads over
// any part of the world; an empty text draws nothing.
void DrawTextOnBackdrop2D(int32_t cx, int32_t y, int32_t width, int32_t height,
                          const std::string& text);

// Deletes the glyph atlas's texture.
void FreeFontLists();
