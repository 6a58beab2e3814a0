// The program icon "MAINICON": a small stone tower against an evening sky,
// drawn once from code so that it is part of the executable.
#include "platform/Platform.h"

static std::vector<uint8_t> DrawMainIcon() {
    const int n = kMainIconSize;
    std::vector<uint8_t> pixels(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * n + x) * 4];
            // Sky: deep blue at the top to warm orange at the horizon.
            int t = y * 255 / (n - 1);
            p[0] = static_cast<uint8_t>(30 + t * 200 / 255);
            p[1] = static_cast<uint8_t>(50 + t * 90 / 255);
            p[2] = static_cast<uint8_t>(140 - t * 80 / 255);
            p[3] = 255;
            bool ground = y >= 27;
            bool tower = x >= 10 && x <= 21 && y >= 8;
            bool battlement =
                y >= 5 && y < 8 &&
                (x == 10 || x == 11 || x == 14 || x == 15 || x == 18 || x == 19 || x == 21);
            bool window = x >= 14 && x <= 17 && y >= 13 && y <= 18;
            bool mortar = (y % 4 == 0) || ((x + (y / 4) * 3) % 6 == 0);
            if (ground) {
                p[0] = 60, p[1] = 90, p[2] = 40;
            } else if (window && tower) {
                p[0] = 250, p[1] = 210, p[2] = 90;
            } else if (tower || battlement) {
                uint8_t shade = mortar ? 95 : 150;
                p[0] = shade, p[1] = static_cast<uint8_t>(shade - 15),
                p[2] = static_cast<uint8_t>(shade - 35);
            }
        }
    }
    return pixels;
}

const std::vector<uint8_t>& MainIconPixels() {
    static const std::vector<uint8_t> pixels = DrawMainIcon();
    return pixels;
}
