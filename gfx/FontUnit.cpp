// FontUnit: a bitmap font in display lists, and one line of text over the frame.
#include "gfx/FontUnit.h"

void CreateFontLists() {}

void DrawText2D(int32_t, int32_t, int32_t, int32_t, const std::string&) {}

void FreeFontLists() {}
