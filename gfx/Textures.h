// Textures: JPEG files into mipmapped OpenGL textures.
//
// A texture slot is a uint32_t of the world state; loading stores the new
// texture name in it, a failed load leaves it untouched and says so in a
// message box. Pixel buffers live only during one load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Loads a picture file into a texture slot, choosing the reader by the file's
// ending (".jpg", case-sensitive). Returns the reader's result; false for an
// ending with no reader.
bool TextureFromFile(const std::string& path, uint32_t& slot);

// Decodes a JPEG file into a new texture; on failure shows the "BMP Unit"
// message box, leaves slot untouched and returns false.
bool ReadJpegTexture(const std::string& path, uint32_t& slot);

// Creates a mipmapped texture from bottom-up RGBA pixels and leaves it bound.
uint32_t MakeTexture(uint16_t width, uint16_t height, const uint8_t* pixels);
