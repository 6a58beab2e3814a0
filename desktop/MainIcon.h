// MainIcon: the program icon "MAINICON" drawn at any size, for the window
// icon (MainIconPixels, kMainIconSize) and the installed icon files.
#pragma once

#include <cstdint>
#include <vector>

// The icon as size x size RGBA pixels, top row first. The picture is laid
// out on a grid of kMainIconSize cells; each pixel is the average of the
// picture over its area, so sizes that are multiples of the grid stay sharp
// and the others are smoothly scaled.
std::vector<uint8_t> DrawMainIcon(int size);

// The program icon "MAINICON": kMainIconSize x kMainIconSize RGBA pixels, top row first.
constexpr int kMainIconSize = 32;
const std::vector<uint8_t>& MainIconPixels();
