// ReadBack: the frame just drawn read back from OpenGL as RGB bytes, for the
// screenshot key.
#pragma once

#include <cstdint>
#include <vector>

// The frame just drawn: the back buffer before the swap (after a swap its
// contents are undefined, and the front buffer of a covered or composited
// window need not hold the frame). A single-buffered context has only the one.
// Rows run from the bottom up, three bytes a pixel, no padding. False when
// OpenGL reports an error.
bool ReadBackFrame(int32_t width, int32_t height, std::vector<uint8_t>& rgb);
