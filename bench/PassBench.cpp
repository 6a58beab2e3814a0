// What each pass of a frame costs at one size (1920 x 1080 unless told), on
// the off-screen context: the whole frame, the frame with one pass left out
// (FramePasses), a few passes alone, and the ceilings of a software renderer
// at that size: an empty frame, the clear alone, one full-screen quad of a
// colour and of a mipmapped picture. Each figure is the median over rounds
// that take every row in turn, so that a machine whose load changes weighs on
// all rows alike; each round draws a turn through twelve views at the start,
// as scripts/fullscreen-figures.sh does in the game, and the plaza view.
//
// Usage: tolvara_pass_bench [WIDTHxHEIGHT [ROUNDS [ROW [LEVELS]]]]; with ROW
// (a row's name, "whole frame" say; "all" for every row) only that row is
// drawn, for a profiler; LEVELS is shipped (the default), empty or
// walls+towers, the benchmark's levels.
// Run it with `taskset -c A,B` and LP_NUM_THREADS=2 for a two-core figure.
// The rows "whole frame" and "whole frame, 30 others" are the cost of the
// others in a shared town: thirty figures around the eye, every one moved a
// little each frame, with their names and map dots.
#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "gfx/Materials.h"
#include "offscreen/DataFolders.h"
#include "offscreen/OffscreenGL.h"
#include "world/Grid.h"
#include "world/OtherPlayers.h"
#include "world/Viewer.h"

#define GL_GLEXT_PROTOTYPES 1
#include "gfx/GL.h"
#include <GL/glext.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

static double ProcessMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct View {
    int column, row;
    float yaw, pitch;
};

// Twelve steps of a turn on the start cell, then the plaza.
static std::vector<View> Views() {
    std::vector<View> views;
    for (int step = 0; step < 12; ++step)
        views.push_back(View{kStartColumn, kStartRow, 30.0f * static_cast<float>(step), 0.0f});
    views.push_back(View{27, 25, 320.0f, -8.0f});
    return views;
}

static void Place(const View& view) {
    PlaceViewer(view.column, view.row);
    Yaw = view.yaw;
    Pitch = view.pitch;
}

// A quad over the whole viewport, at the near end of the depth range, drawn
// with depth testing off: every pixel shaded once.
static void DrawFullScreenQuad(uint32_t texture, float repeats) {
    SetProjectionMatrix(IdentityMatrix());
    SetModelViewMatrix(IdentityMatrix());
    SetDrawColour(1.0f, 1.0f, 1.0f);
    UseShading(texture != 0 ? Shading::Texture : Shading::Colour, texture);
    glDisable(GL_DEPTH_TEST);
    const DrawVertex corners[4] = {{-1, -1, 0, 0, 0},
                                   {1, -1, 0, repeats, 0},
                                   {1, 1, 0, repeats, repeats * 9.0f / 16.0f},
                                   {-1, 1, 0, 0, repeats * 9.0f / 16.0f}};
    DrawQuads(corners, 1);
    glEnable(GL_DEPTH_TEST);
    EndShaderDrawing();
}

struct Row {
    std::string name;
    std::function<void()> draw; // one frame, not yet finished
};

// The frame drawing only `passes`, with nobody else in the town.
static Row FrameRow(const std::string& name, uint32_t passes) {
    return Row{name, [passes] {
                   ForgetOtherPlayers();
                   FramePasses = passes;
                   DrawFrame(FrameOverlays{});
                   FramePasses = kAllFramePasses;
               }};
}

// Thirty others on rings 6 to 35 units about the eye, all round it, each
// said to stand a little further round than in the last frame (as a server
// tells of them ten times a second) and gliding there.
static void MoveOthers() {
    static int frame = 0;
    ++frame;
    constexpr int kOthers = 30;
    const float eyeX = -PosX, eyeZ = -PosZ;
    for (int n = 0; n < kOthers; ++n) {
        const float angle = static_cast<float>(n) * 12.0f + static_cast<float>(frame);
        const float radians = angle * static_cast<float>(M_PI) / 180.0f;
        const float radius = 6.0f + static_cast<float>(n);
        SeeOtherPlayer(static_cast<uint32_t>(n + 1), "player " + std::to_string(n + 1),
                       0x204080u * static_cast<uint32_t>(n % 7 + 1) & 0xffffffu,
                       eyeX + radius * std::sin(radians), eyeZ - radius * std::cos(radians),
                       angle);
    }
    GlideOtherPlayers(16.7f);
}

static std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.push_back(FrameRow("whole frame", kAllFramePasses));
    rows.push_back(Row{"whole frame, 30 others", [] {
                           MoveOthers();
                           DrawFrame(FrameOverlays{});
                       }});
    const struct {
        const char* name;
        uint32_t pass;
    } passes[] = {{"clear", kPassClear},   {"sky", kPassSky},       {"minimap", kPassMinimap},
                  {"chunks", kPassChunks}, {"ground", kPassGround}, {"text", kPassText}};
    for (const auto& pass : passes)
        rows.push_back(FrameRow(std::string("without ") + pass.name, kAllFramePasses & ~pass.pass));
    rows.push_back(FrameRow("clear + chunks", kPassClear | kPassChunks));
    rows.push_back(FrameRow("clear + sky", kPassClear | kPassSky));
    rows.push_back(FrameRow("clear + ground", kPassClear | kPassGround));
    rows.push_back(FrameRow("clear alone", kPassClear));
    rows.push_back(FrameRow("nothing (glFinish)", 0));
    rows.push_back(Row{"clear + quad, colour", [] {
                           glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                           DrawFullScreenQuad(0, 1.0f);
                       }});
    rows.push_back(Row{"clear + quad, picture", [] {
                           glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                           DrawFullScreenQuad(TexMuro, 8.0f);
                       }});
    rows.push_back(Row{"quad, picture, no clear", [] { DrawFullScreenQuad(TexMuro, 8.0f); }});
    return rows;
}

struct Cost {
    double clockMs, processMs;
};

// One frame of each view, each finished; per frame.
static Cost CostOf(const Row& row, const std::vector<View>& views) {
    const Clock::time_point start = Clock::now();
    const double processStart = ProcessMilliseconds();
    for (const View& view : views) {
        Place(view);
        row.draw();
        glFinish();
    }
    const double clockMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double frames = static_cast<double>(views.size());
    return Cost{clockMs / frames, (ProcessMilliseconds() - processStart) / frames};
}

// The fragments that pass the depth test in one frame of each view, as
// screens full: how many times each pixel is shaded on average.
static double ScreensShaded(const Row& row, const std::vector<View>& views, int width, int height) {
    GLuint query = 0;
    glGenQueries(1, &query);
    double samples = 0.0;
    for (const View& view : views) {
        Place(view);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        row.draw();
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint passed = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
        samples += passed;
    }
    glDeleteQueries(1, &query);
    return samples / static_cast<double>(views.size()) / (static_cast<double>(width) * height);
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char** argv) {
    int width = 1920, height = 1080, rounds = 7;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT [ROUNDS]]\n", argv[0]);
        return 2;
    }
    if (argc > 2)
        rounds = std::max(1, std::atoi(argv[2]));
    const std::string only = argc > 3 && std::string(argv[3]) != "all" ? argv[3] : "";
    const std::string levels = argc > 4 ? argv[4] : "shipped";
    if (levels != "shipped" && levels != "empty" && levels != "walls+towers") {
        std::fprintf(stderr, "levels: shipped, empty or walls+towers, not %s\n", levels.c_str());
        return 2;
    }
    if (chdir(TOLVARA_SOURCE_DIR) != 0) {
        std::perror(TOLVARA_SOURCE_DIR);
        return 1;
    }
    OffscreenGL gl(width, height);
    ResetWorldState();
    CreateFontLists();
    TempDir uniform;
    if (levels == "shipped") {
        LoadSceneWithLevels(ShippedDataDir());
    } else {
        uniform.Write("Level.dat", UniformLevel(levels == "empty" ? '.' : 'R'));
        uniform.Write("Level2.dat", UniformLevel(levels == "empty" ? '.' : 'L'));
        LoadSceneWithLevels(uniform.Path());
    }
    ResizeView(width, height);

    const std::vector<View> views = Views();
    std::vector<Row> rows = Rows();
    if (!only.empty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Row& row) { return row.name != only; }),
                   rows.end());
    if (rows.empty()) {
        std::fprintf(stderr, "no row is called %s\n", only.c_str());
        return 2;
    }
    for (const Row& row : rows) // not timed: each way prepares its state on first use
        CostOf(row, views);
    std::vector<std::vector<double>> clock(rows.size()), process(rows.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t n = 0; n < rows.size(); ++n) {
            const Cost cost = CostOf(rows[n], views);
            clock[n].push_back(cost.clockMs);
            process[n].push_back(cost.processMs);
        }
    std::printf("ms per frame at %dx%d, %s levels, %zu views, median of %d rounds\n", width, height,
                levels.c_str(), views.size(), rounds);
    std::printf("(shaded: the fragments that passed the depth test, in screens full)\n");
    std::printf("%-26s %10s %10s %8s %8s\n", "frame", "clock", "processor", "fps", "shaded");
    for (size_t n = 0; n < rows.size(); ++n) {
        const double ms = Median(clock[n]);
        std::printf("%-26s %10.2f %10.2f %8.1f %8.2f\n", rows[n].name.c_str(), ms,
                    Median(process[n]), 1000.0 / ms, ScreensShaded(rows[n], views, width, height));
    }
    FreeFontLists();
    return 0;
}
