// tolvara_make_icons: writes the program icon as PNG files for the hicolor
// icon theme, drawn from the same picture as the window icon:
//   tolvara_make_icons OUTPUT_FOLDER NAME
// writes OUTPUT_FOLDER/<N>x<N>/apps/NAME.png for every installed size N.
#include "platform/MainIcon.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

// The sizes desktops look for in the hicolor theme.
static constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

static bool WriteIcon(const std::filesystem::path& path, int size) {
    std::vector<uint8_t> pixels = DrawMainIcon(size);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), size * 4, nullptr)) {
        std::fprintf(stderr, "tolvara_make_icons: cannot write %s: %s\n", path.c_str(),
                     image.message);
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
