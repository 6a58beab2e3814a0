// tolvara_screenshot: one frame of the game, drawn off-screen, saved as a PNG.
//
// Starts the scene the way the game does (font, the pictures' textures and the
// two levels from Data/ under the working directory) but on an off-screen
// context instead of a window, puts the eye on a chosen cell with a chosen
// heading, draws one frame with the game's own RenderFrame and writes it out.
#include "game/GameRuntime.h"
#include "gfx/FontUnit.h"
#include "gfx/PngFile.h"
#include "offscreen/OffscreenGL.h"
#include "platform/Platform.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

static const char* const kUsage =
    "usage: tolvara_screenshot OUT.png [--cell C R] [--yaw DEG] [--pitch DEG] [--height H]\n"
    "                          [--size WxH]\n"
    "  Draws one frame of the game and saves it as a PNG. Run it where Data/ is.\n"
    "  --cell C R   eye on grid column C, row R, both 1..40 (default 40 19, the start)\n"
    "  --yaw DEG    heading in degrees, 0 faces -Z, 90 faces +X (default 0)\n"
    "  --pitch DEG  -90 looks straight up, 90 straight down (default 0)\n"
    "  --height H   eye height above its usual place, world units (default 0)\n"
    "  --size WxH   frame size in pixels, 1..8192 each (default 640x480)\n";

static constexpr int kMaxSide = 8192;

struct Options {
    std::string out;
    int column = 40, row = 19;
    float yaw = 0.0f, pitch = 0.0f, height = 0.0f;
    int width = 640, height_px = 480;
};

static bool ParseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

static bool ParseFloat(const char* text, float low, float high, float& value) {
    char* end = nullptr;
    float v = std::strtof(text, &end);
    if (end == text || *end != '\0' || !(v >= low && v <= high))
        return false;
    value = v;
    return true;
}

static bool ParseSize(const char* text, int& width, int& height) {
    std::string s = text;
    size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    return ParseInt(s.substr(0, x).c_str(), 1, kMaxSide, width) &&
           ParseInt(s.substr(x + 1).c_str(), 1, kMaxSide, height);
}

// Fills options from the command line; on a mistake says which and returns false.
static bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool ok = true;
        if (arg == "--cell" && i + 2 < argc) {
            ok = ParseInt(argv[i + 1], 1, kLevelColumns, o.column) &&
                 ParseInt(argv[i + 2], 1, kLevelRows, o.row);
            i += 2;
        } else if (arg == "--yaw" && i + 1 < argc) {
            ok = ParseFloat(argv[++i], -3600.0f, 3600.0f, o.yaw);
        } else if (arg == "--pitch" && i + 1 < argc) {
            ok = ParseFloat(argv[++i], -90.0f, 90.0f, o.pitch);
        } else if (arg == "--height" && i + 1 < argc) {
            ok = ParseFloat(argv[++i], -1000.0f, 1000.0f, o.height);
        } else if (arg == "--size" && i + 1 < argc) {
            ok = ParseSize(argv[++i], o.width, o.height_px);
        } else if (arg.rfind("--", 0) != 0 && o.out.empty()) {
            o.out = arg;
        } else {
            std::fprintf(stderr, "tolvara_screenshot: unexpected argument '%s'\n", arg.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "tolvara_screenshot: bad value for %s\n", arg.c_str());
            return false;
        }
    }
    if (o.out.empty()) {
        std::fprintf(stderr, "tolvara_screenshot: no output file given\n");
        return false;
    }
    return true;
}

// A missing picture must not wait for a click that never comes: say it and go on.
static void PrintMessageBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Writes the top-down RGBA frame as an opaque RGB PNG.
static bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width,
                     int height) {
    PngPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.data = rgba.data();
    pixels.bytesPerPixel = 4;
    std::string reason;
    if (!WritePngFile(path, pixels, PngTarget::Replace, reason)) {
        std::fprintf(stderr, "tolvara_screenshot: cannot write %s\n", reason.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SetMessageBoxHandler(PrintMessageBox);

    std::unique_ptr<OffscreenGL> gl;
    try {
        gl = std::make_unique<OffscreenGL>(o.width, o.height_px);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "tolvara_screenshot: cannot create an off-screen context: %s\n",
                     error.what());
        return 1;
    }

    int status = 0;
    try {
        SetupScene(); // the game's start-up, minus the window
        PlaceViewer(o.column, o.row);
        PosY = -o.height;
        Yaw = o.yaw;
        Pitch = o.pitch;
        ResizeView(o.width, o.height_px);
        RenderFrame();
        if (!WritePng(o.out, gl->Frame(), o.width, o.height_px))
            status = 1;
        FreeFontLists();
    } catch (const LevelFileError& error) {
        std::fprintf(stderr, "tolvara_screenshot: %s\n", error.what());
        status = 1;
    }
    return status;
}
