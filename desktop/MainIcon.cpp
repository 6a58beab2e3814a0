// The program icon "MAINICON": a small stone tower against an evening sky,
// drawn from code so that it is part of the executable and can be drawn at
// any size for the installed icon files.
#include "desktop/MainIcon.h"

#include <algorithm>
#include <cmath>

struct Colour {
    float r, g, b;
};

// The picture at (u, v), in cells of the kMainIconSize grid from the top left.
static Colour PictureAt(float u, float v) {
    const int n = kMainIconSize;
    int x = static_cast<int>(std::floor(u));
    int y = static_cast<int>(std::floor(v));
    bool ground = y >= 27;
    bool tower = x >= 10 && x <= 21 && y >= 8;
    bool battlement = y >= 5 && y < 8 &&
                      (x == 10 || x == 11 || x == 14 || x == 15 || x == 18 || x == 19 || x == 21);
    bool window = x >= 14 && x <= 17 && y >= 13 && y <= 18;
    bool mortar = (y % 4 == 0) || ((x + (y / 4) * 3) % 6 == 0);
    if (ground)
        return {60, 90, 40};
    if (window && tower)
        return {250, 210, 90};
    if (tower || battlement) {
        float shade = mortar ? 95 : 150;
        return {shade, shade - 15, shade - 35};
    }
    // Sky: deep blue at the top to warm orange at the horizon, smooth between
    // the cell centres of the first and last row.
    float t = std::clamp(v - 0.5f, 0.0f, n - 1.0f) / (n - 1);
    return {30 + t * 200, 50 + t * 90, 140 - t * 80};
}

std::vector<uint8_t> DrawMainIcon(int size) {
    // Four by four samples a pixel: enough to average a cell's edge smoothly.
    const int samples = 4;
    const float cellsPerPixel = static_cast<float>(kMainIconSize) / size;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    Colour c = PictureAt((x + (sx + 0.5f) / samples) * cellsPerPixel,
                                         (y + (sy + 0.5f) / samples) * cellsPerPixel);
                    sum.r += c.r, sum.g += c.g, sum.b += c.b;
                }
            }
            const float count = samples * samples;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(sum.r / count));
            p[1] = static_cast<uint8_t>(std::lround(sum.g / count));
            p[2] = static_cast<uint8_t>(std::lround(sum.b / count));
            p[3] = 255;
        }
    }
    return pixels;
}

const std::vector<uint8_t>& MainIconPixels() {
    static const std::vector<uint8_t> pixels = DrawMainIcon(kMainIconSize);
    return pixels;
}
