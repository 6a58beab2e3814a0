// How long the game takes to draw a frame, and to start up, on the shared
// off-screen context (OSMesa, a software renderer).
//
// Frames: the game's own RenderFrame from the start position, for three
// worlds (the shipped levels, two empty levels, and the worst case the level
// files allow: every ground cell a wall, every upper cell a tower) at two
// sizes, with the world drawn three ways: shape by shape, each streamed
// with its own matrix (the reference), from one vertex buffer, and from
// chunks culled to the view. ("immediate" names the shape-by-shape way.)
// A table of the ratios follows, measured in this one run with the three ways
// taking turns.
//
// Start-up: from a current context to the first finished frame, step by
// step, as SetupScene runs them, with the shipped pictures and levels; and
// the player's controller database of 0, 1 and 4 MiB.
#include "game/GameRuntime.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "gfx/Materials.h"
#include "gfx/Projection.h"
#include "gfx/Textures.h"
#include "gfx/WorldLists.h"
#include "offscreen/DataFolders.h"
#include "offscreen/OffscreenGL.h"
#include "platform/Platform.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

static double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process, the renderer's threads included: the
// work a frame takes, which other programs on a busy machine do not stretch
// the way they stretch the time on the clock.
static double ProcessMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

static int missingPictures = 0;

static void CountMessageBox(const std::string&, const std::string&) {
    ++missingPictures;
}

// ---- Frames ----------------------------------------------------------------

struct World {
    const char* name;
    char levelOne, levelTwo; // every cell this letter; '\0' for the shipped levels
};
static const World kWorlds[] = {
    {"shipped", '\0', '\0'},
    {"empty", '.', '.'},
    {"walls+towers", 'R', 'L'},
};
struct Size {
    int width, height;
};
static const Size kSizes[] = {{640, 480}, {1024, 768}};
struct Way {
    const char* name;
    WorldDrawing drawing;
};
static const Way kWays[] = {
    {"immediate", WorldDrawing::ShapeByShape},
    {"one_list", WorldDrawing::OneList},
    {"chunks", WorldDrawing::Chunks},
};

// The context and scene of the world and size being measured, kept while the
// three ways of drawing it take their turns.
struct Scene {
    std::string key;
    std::unique_ptr<TempDir> levels;
    std::unique_ptr<OffscreenGL> gl;
};
static Scene scene;

static void LoadScene(const World& world, const Size& size) {
    const std::string key = std::string(world.name) + std::to_string(size.width);
    if (scene.key == key)
        return;
    if (scene.gl)
        FreeFontLists();
    scene = Scene{};
    ResetWorldState();
    missingPictures = 0;
    std::string folder = ShippedDataDir();
    if (world.levelOne != '\0') {
        scene.levels = std::make_unique<TempDir>();
        scene.levels->Write("Level.dat", UniformLevel(world.levelOne));
        scene.levels->Write("Level2.dat", UniformLevel(world.levelTwo));
        folder = scene.levels->Path();
    }
    scene.gl = std::make_unique<OffscreenGL>(size.width, size.height);
    CreateFontLists(); // the credit line is part of every frame
    LoadSceneWithLevels(folder);
    ResizeView(size.width, size.height);
    scene.key = key;
}

static std::string FrameBenchName(const World& world, const Size& size, const Way& way) {
    return std::string("Frame/") + world.name + "/" + std::to_string(size.width) + "x" +
           std::to_string(size.height) + "/" + way.name;
}

static void DrawFrames(benchmark::State& state, const World& world, const Size& size,
                       const Way& way) {
    LoadScene(world, size);
    SetWorldDrawing(way.drawing);
    BuildWorldLists();
    for (auto _ : state) {
        RenderFrame();
        glFinish(); // the frame is done only when its pixels are
    }
    state.counters["walls"] = WallCount;
    state.counters["upper"] = SlabCount + RailCount + TowerCount;
    if (missingPictures > 0)
        state.SetLabel(std::to_string(missingPictures) + " pictures missing, drawn untextured");
}

struct FrameCost {
    double clockMs, processMs; // per frame
};

// What a frame of the current scene drawn one way costs, over at least
// kSliceMs of frames.
static FrameCost FrameCostOf(const Way& way) {
    constexpr double kSliceMs = 150.0;
    SetWorldDrawing(way.drawing);
    BuildWorldLists();
    RenderFrame(); // not timed: the renderer prepares its state on first use
    glFinish();
    int frames = 0;
    const Clock::time_point start = Clock::now();
    const double processStart = ProcessMilliseconds();
    double elapsed = 0.0;
    while (frames < 3 || elapsed < kSliceMs) {
        RenderFrame();
        glFinish();
        ++frames;
        elapsed = MillisecondsSince(start);
    }
    return FrameCost{elapsed / frames, (ProcessMilliseconds() - processStart) / frames};
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The three ways in turn, several rounds, so that a machine whose load
// changes meanwhile weighs on all three alike; medians of the rounds, on the
// clock and in processor time.
static void PrintFrameRatios() {
    constexpr int kRounds = 9;
    std::printf("\nms per frame, median of %d interleaved rounds, and in brackets the median "
                "share of the immediate frame's:\n",
                kRounds);
    std::printf("%-14s %-9s | %-40s | %-40s\n", "", "", "on the clock", "processor time");
    std::printf("%-14s %-9s | %9s %14s %15s | %9s %14s %15s\n", "levels", "size", "immediate",
                "one list", "chunks+culled", "immediate", "one list", "chunks+culled");
    for (const World& world : kWorlds)
        for (const Size& size : kSizes) {
            LoadScene(world, size);
            std::vector<double> clock[3], clockShare[3], process[3], processShare[3];
            for (int round = 0; round < kRounds; ++round) {
                FrameCost cost[3];
                for (int way = 0; way < 3; ++way) {
                    cost[way] = FrameCostOf(kWays[way]);
                    clock[way].push_back(cost[way].clockMs);
                    clockShare[way].push_back(cost[way].clockMs / cost[0].clockMs);
                    process[way].push_back(cost[way].processMs);
                    processShare[way].push_back(cost[way].processMs / cost[0].processMs);
                }
            }
            std::printf("%-14s %4dx%-4d | %9.2f %7.2f (%4.2f) %8.2f (%4.2f) | %9.2f %7.2f (%4.2f) "
                        "%8.2f (%4.2f)\n",
                        world.name, size.width, size.height, Median(clock[0]), Median(clock[1]),
                        Median(clockShare[1]), Median(clock[2]), Median(clockShare[2]),
                        Median(process[0]), Median(process[1]), Median(processShare[1]),
                        Median(process[2]), Median(processShare[2]));
        }
}

// ---- Start-up --------------------------------------------------------------

// The steps of SetupScene, then the first frame, in milliseconds.
struct StartupTimes {
    double font = 0, pictures = 0, levels = 0, lists = 0, firstFrame = 0;
    double secondFrame = 0; // not part of start-up: what the first frame costs anyway
    double Total() const { return font + pictures + levels + lists + firstFrame; }
};

static StartupTimes TimeStartup() {
    OffscreenGL gl(640, 480);
    ResetWorldState();
    StartupTimes t;
    Clock::time_point start = Clock::now();
    SetupDrawingState();
    CreateFontLists();
    t.font = MillisecondsSince(start);
    start = Clock::now();
    LoadStartupTextures();
    glFinish();
    t.pictures = MillisecondsSince(start);
    start = Clock::now();
    ReadLevelOne("Data/Level.dat");
    ReadLevelTwo("Data/Level2.dat");
    t.levels = MillisecondsSince(start);
    start = Clock::now();
    BuildWorldLists();
    glFinish();
    t.lists = MillisecondsSince(start);
    start = Clock::now();
    PlaceViewer(kStartColumn, kStartRow);
    ResizeView(640, 480);
    RenderFrame();
    glFinish();
    t.firstFrame = MillisecondsSince(start);
    start = Clock::now();
    RenderFrame();
    glFinish();
    t.secondFrame = MillisecondsSince(start);
    FreeFontLists();
    return t;
}

// The pictures' share split: decoding the files, and making the mipmapped
// textures from the decoded pixels.
static void TimePictureSteps(double& decoding, double& texturing) {
    OffscreenGL gl(640, 480);
    std::vector<DecodedPicture> pictures(kStartupTextures.size());
    std::vector<std::vector<uint8_t>> pixels(kStartupTextures.size());
    Clock::time_point start = Clock::now();
    for (size_t n = 0; n < kStartupTextures.size(); ++n) {
        std::string error;
        DecodeJpegFile(kStartupTextures[n].path, kMaxPictureSide, pictures[n], error);
        pixels[n] = BottomUpRgba(pictures[n]);
    }
    decoding = MillisecondsSince(start);
    start = Clock::now();
    for (size_t n = 0; n < kStartupTextures.size(); ++n)
        MakeTexture(static_cast<uint16_t>(pictures[n].width),
                    static_cast<uint16_t>(pictures[n].height), pixels[n].data());
    glFinish();
    texturing = MillisecondsSince(start);
}

static void PrintStartup() {
    constexpr int kRuns = 5;
    std::vector<StartupTimes> runs;
    for (int run = 0; run < kRuns; ++run)
        runs.push_back(TimeStartup());
    // The first run in the process pays for fontconfig's set-up, as the game does.
    std::vector<StartupTimes> later(runs.begin() + 1, runs.end());
    std::sort(later.begin(), later.end(),
              [](const StartupTimes& a, const StartupTimes& b) { return a.Total() < b.Total(); });
    const StartupTimes& median = later[later.size() / 2];
    double decoding = 0, texturing = 0;
    TimePictureSteps(decoding, texturing);
    std::printf("\nstart-up, from a current context to the first finished frame, ms "
                "(640x480, shipped pictures and levels):\n");
    std::printf("%-40s %10s %10s\n", "step", "first run", "median");
    auto line = [](const char* step, double first, double typical) {
        std::printf("%-40s %10.1f %10.1f\n", step, first, typical);
    };
    line("drawing state and font", runs[0].font, median.font);
    line((std::to_string(kStartupTextureCount) + " pictures").c_str(), runs[0].pictures,
         median.pictures);
    line("two level files", runs[0].levels, median.levels);
    line("world vertex buffers", runs[0].lists, median.lists);
    line("first frame", runs[0].firstFrame, median.firstFrame);
    line("total", runs[0].Total(), median.Total());
    line("(a second frame, for comparison)", runs[0].secondFrame, median.secondFrame);
    std::printf("the pictures, once more, split: decoding %.1f ms, mipmapped textures %.1f ms\n",
                decoding, texturing);
}

// ---- The controller database -----------------------------------------------

// A gamecontrollerdb.txt of about `bytes`: distinct controllers' lines, a
// third each for Windows, Mac OS X and Linux as in SDL's community database,
// or all for Linux (the worst case here). One Linux line fits the virtual
// stick plugged in.
static std::string ControllerDatabase(size_t bytes, bool linuxOnly, const std::string& guid) {
    const char* const platforms[] = {"Windows", "Mac OS X", "Linux"};
    std::string text = "# Game controller mappings\n" + guid +
                       ",Plugged-in stick,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n";
    char line[256];
    for (unsigned n = 0; text.size() < bytes; ++n) {
        std::snprintf(line, sizeof line,
                      "03000000%04x0000%04x000000000000,Controller %u,a:b0,b:b1,x:b2,y:b3,"
                      "back:b6,start:b7,leftshoulder:b4,rightshoulder:b5,leftx:a0,lefty:a1,"
                      "rightx:a3,righty:a4,platform:%s,\n",
                      (n >> 16) + 1, n & 0xffff, n, linuxOnly ? "Linux" : platforms[n % 3]);
        text += line;
    }
    return text;
}

// Milliseconds AddControllerMappings takes at start-up for a database of
// `bytes`, with one stick plugged in that the database maps.
static double TimeControllerDatabase(size_t bytes, bool linuxOnly) {
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0)
        return -1;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 2;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Plugged-in stick";
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(SDL_JoystickAttachVirtualEx(&desc)), guid,
                              sizeof guid);
    const std::string text = bytes == 0 ? "" : ControllerDatabase(bytes, linuxOnly, guid);
    const Clock::time_point start = Clock::now();
    const std::string problem = text.empty() ? "" : AddControllerMappings(text);
    const double elapsed = MillisecondsSince(start);
    const bool taken = SDL_NumJoysticks() > 0 && SDL_IsGameController(0);
    SDL_Quit();
    if (!problem.empty() || (!text.empty() && !taken))
        std::printf("(the stick got no mapping: %s)\n", problem.c_str());
    return elapsed;
}

static void PrintControllerDatabaseCost() {
    std::printf("\nstart-up: the player's gamecontrollerdb.txt added, one stick plugged in, ms:\n");
    std::printf("%-12s %16s %16s\n", "file", "three platforms", "Linux only");
    for (size_t mebibytes : {0, 1, 4}) {
        const size_t bytes = mebibytes * 1024 * 1024;
        std::printf("%-12s %16.1f %16.1f\n", (std::to_string(mebibytes) + " MiB").c_str(),
                    TimeControllerDatabase(bytes, false), TimeControllerDatabase(bytes, true));
    }
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The pictures are read from Data/ under the working directory, as in the game.
    if (chdir(TOLVARA_SOURCE_DIR) != 0) {
        std::perror(TOLVARA_SOURCE_DIR);
        return 1;
    }
    SetMessageBoxHandler(CountMessageBox);
    // First, so that its first run pays the one-time costs the game pays.
    PrintStartup();
    PrintControllerDatabaseCost();

    for (const World& world : kWorlds)
        for (const Size& size : kSizes)
            for (const Way& way : kWays)
                benchmark::RegisterBenchmark(FrameBenchName(world, size, way).c_str(),
                                             [&world, &size, &way](benchmark::State& state) {
                                                 DrawFrames(state, world, size, way);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintFrameRatios();
    if (scene.gl)
        FreeFontLists();
    scene = Scene{};
    return 0;
}
