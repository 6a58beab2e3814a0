// Textures: JPEG files into mipmapped OpenGL textures.
#include "gfx/Textures.h"

bool TextureFromFile(const std::string&, uint32_t&) { return false; }

bool ReadJpegTexture(const std::string&, uint32_t&) { return false; }

uint32_t MakeTexture(uint16_t, uint16_t, const uint8_t*) { return 0; }
