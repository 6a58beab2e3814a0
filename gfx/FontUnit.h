// FontUnit: a bitmap font in display lists, and one line of text over the frame.
//
// Owns the display lists 1..254 (one per character code, list number = code)
// built from a monospaced bold system font, from CreateFontLists to FreeFontLists.
#pragma once

#include <cstdint>
#include <string>

// Builds the glyph display lists; needs a current rendering context.
void CreateFontLists();

// Draws text in black centred about cx (about 10 pixels a character) with its
// baseline near y, in window pixels from the top left; width and height are
// the client size. Restores the world projection afterwards.
void DrawText2D(int32_t cx, int32_t y, int32_t width, int32_t height, const std::string& text);

// Deletes the glyph display lists.
void FreeFontLists();
