// tolvara_make_icons: writes the program icon as PNG files for the hicolor
// icon theme, drawn from the same picture as the window icon:
//   tolvara_make_icons OUTPUT_FOLDER NAME
// writes OUTPUT_FOLDER/<N>x<N>/apps/NAME.png for every installed size N.
#include "gfx/PngFile.h"
#include "desktop/MainIcon.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The sizes desktops look for in the hicolor theme.
static constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

static bool WriteIcon(const std::filesystem::path& path, int size) {
    std::vector<uint8_t> rgba = DrawMainIcon(size);
    PngPixels pixels;
    pixels.width = size;
    pixels.height = size;
    pixels.data = rgba.data();
    pixels.bytesPerPixel = 4;
    pixels.keepAlpha = true;
    std::string reason;
    if (!WritePngFile(path.string(), pixels, PngTarget::Replace, reason)) {
        std::fprintf(stderr, "tolvara_make_icons: cannot write %s\n", reason.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3 || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: tolvara_make_icons OUTPUT_FOLDER NAME\n");
        return 2;
    }
    for (int size : kIconSizes) {
        std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path folder = std::filesystem::path(argv[1]) / sizeName / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "tolvara_make_icons: cannot create %s: %s\n", folder.c_str(),
                         error.message().c_str());
            return 1;
        }
        if (!WriteIcon(folder / (std::string(argv[2]) + ".png"), size))
            return 1;
    }
    return 0;
}
