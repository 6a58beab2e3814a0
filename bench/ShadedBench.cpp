// How many times a frame shades each pixel, and what each pass of it costs,
// in the start view and in the worst view of the shipped town, at the sizes
// asked (by default the desktop's 1920 x 1080 and 1024 x 768 and the page's
// 640 x 480), on the off-screen context. The page draws through the same
// passes in the same order, so its figures at a size are these.
//
// A fragment counts when it passes the depth test (an occlusion query of the
// samples passed): on a renderer that tests depth before it shades, exactly
// the fragments shaded. A pass's figure is the frame drawn up to and with it
// less the frame drawn up to it, the passes taken in the order the frame
// draws them; a later pass changes nothing drawn before it, so the figures
// add up to the whole frame's. The worst view is the one of the most
// fragments a pixel among every cell the viewer may stand on, eight ways
// round on each, found at 320 x 240. Times are per frame, finished, the
// median of the rounds, the rows taking turns.
//
// Below each table the chunks' pass is taken apart: the fragments it
// rasterizes a pixel, hidden ones too (counted with a depth test that
// passes all), its time as drawn, with no colour written (rasterizing and
// the depth test alone: what is left goes on texturing), and, where it draws
// in one call, a texture a draw. Last, for each size, what one change of
// texture between two draws costs: many one-pixel quads drawn a draw each,
// their texture changing every draw, against the same with one texture.
//
// Usage: tolvara_shaded_bench [ROUNDS [WIDTHxHEIGHT...]]
#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "gfx/FramePasses.h"
#include "gfx/Materials.h"
#include "gfx/Projection.h"
#include "gfx/WorldLists.h"
#include "offscreen/DataFolders.h"
#include "offscreen/OffscreenGL.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#define GL_GLEXT_PROTOTYPES 1
#include "gfx/GL.h"
#include <GL/glext.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

struct View {
    const char* name;
    int column, row;
    float yaw;
};

// The passes in the order a frame draws them, each with those before it.
struct Step {
    const char* name;
    uint32_t upTo; // the passes drawn up to and with this one
};
static const Step kSteps[] = {
    {"clear", kPassClear},
    {"minimap", kPassClear | kPassMinimap},
    {"chunks", kPassClear | kPassMinimap | kPassChunks},
    {"ground", kPassClear | kPassMinimap | kPassChunks | kPassGround},
    {"sky", kPassClear | kPassMinimap | kPassChunks | kPassGround | kPassSky},
    {"text", kAllFramePasses},
};

static void Place(const View& view) {
    PlaceViewer(view.column, view.row);
    Yaw = view.yaw;
    Pitch = 0.0f;
}

static void DrawPasses(uint32_t passes) {
    FramePasses = passes;
    DrawFrame(FrameOverlays{});
    FramePasses = kAllFramePasses;
}

// The fragments of one frame that pass the depth test.
static double FragmentsPassed(uint32_t passes) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    DrawPasses(passes);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint passed = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
    glDeleteQueries(1, &query);
    return passed;
}

// The fragments of one frame, hidden ones too: the depth test passes all
// until a pass sets its own (the chunks' draws keep it; the ground sets its).
static double FragmentsRasterized(uint32_t passes) {
    glDepthFunc(GL_ALWAYS);
    const double all = FragmentsPassed(passes);
    glDepthFunc(GL_LESS);
    return all;
}

static double FrameMilliseconds(uint32_t passes, int frames) {
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < frames; ++n) {
        DrawPasses(passes);
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

static bool Standable(int column, int row) {
    for (const std::vector<TMapItem>* list : {&Walls, &Blocks})
        for (const TMapItem& item : *list)
            if (CellOfCentre(item.X) == column && CellOfCentre(item.Z) == row)
                return false;
    return true;
}

static View WorstView() {
    View worst{"worst", kStartColumn, kStartRow, 0.0f};
    double most = -1.0;
    for (int column = 1; column <= kLevelColumns; ++column)
        for (int row = 1; row <= kLevelRows; ++row) {
            if (!Standable(column, row))
                continue;
            for (int way = 0; way < 8; ++way) {
                const View view{"worst", column, row, 45.0f * static_cast<float>(way)};
                Place(view);
                const double passed = FragmentsPassed(kAllFramePasses);
                if (passed > most) {
                    most = passed;
                    worst = view;
                }
            }
        }
    return worst;
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The chunks' pass alone (less the clear), ms a frame, the median of rounds.
static double ChunksMilliseconds(int rounds) {
    constexpr int kFrames = 10;
    const uint32_t chunks = kPassClear | kPassChunks;
    FrameMilliseconds(chunks, 2);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double clear = FrameMilliseconds(kPassClear, kFrames);
        times.push_back(FrameMilliseconds(chunks, kFrames) - clear); // drawn last: its draws count
    }
    return Median(times);
}

static void MeasureChunks(int width, int height, int rounds) {
    const double pixels = static_cast<double>(width) * height;
    const uint32_t chunks = kPassClear | kPassChunks;
    const double passed = FragmentsPassed(chunks) / pixels;
    const double rasterized = FragmentsRasterized(chunks) / pixels;
    const double drawn = ChunksMilliseconds(rounds);
    const size_t draws = LastChunkDrawCalls();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const double depthOnly = ChunksMilliseconds(rounds);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::printf("  the chunks: %.3f fragments rasterized a pixel, %.3f passed; %.3f ms in %zu "
                "draws, %.3f ms with no colour written",
                rasterized, passed, drawn, draws, depthOnly);
    if (draws == 1) {
        SetOneCallPools(false);
        const double aTexture = ChunksMilliseconds(rounds);
        std::printf(", %.3f ms a texture a draw (%zu draws)", aTexture, LastChunkDrawCalls());
        SetOneCallPools(true);
    }
    std::printf("\n");
}

// Microseconds one change of texture between two draws adds: one-pixel
// quads, each its own draw, with one texture and then with two in turn.
static void MeasureTextureChange(int width, int height, int rounds) {
    constexpr int kQuads = 400;
    auto drawQuads = [&](bool changing) {
        const Clock::time_point start = Clock::now();
        BeginShaderDrawing();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoadMapProjection(width, height);
        SetModelViewMatrix(IdentityMatrix());
        SetEnabled(Toggle::DepthTest, false);
        SetEnabled(Toggle::FaceCulling, false);
        SetDrawColour(1.0f, 1.0f, 1.0f);
        for (int n = 0; n < kQuads; ++n) {
            const float x = static_cast<float>(n % 100) * 2.0f, y = static_cast<float>(n / 100) * 2.0f;
            const DrawVertex corners[4] = {{x, y, 0.0f, 0.0f, 0.0f},
                                           {x + 1.0f, y, 0.0f, 1.0f, 0.0f},
                                           {x + 1.0f, y + 1.0f, 0.0f, 1.0f, 1.0f},
                                           {x, y + 1.0f, 0.0f, 0.0f, 1.0f}};
            UseShading(Shading::Texture, changing && n % 2 == 1 ? TexMuro01 : TexMuro);
            DrawQuads(corners, 1);
        }
        EndShaderDrawing();
        SetupDrawingState();
        glFinish();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    drawQuads(true);
    std::vector<double> added;
    for (int round = 0; round < rounds; ++round) {
        const double same = drawQuads(false);
        added.push_back((drawQuads(true) - same) / kQuads);
    }
    std::printf("%dx%d: a change of texture between two draws, %.1f us\n", width, height,
                Median(added));
}

static void Measure(const View& view, int width, int height, int rounds) {
    ResizeView(width, height);
    Place(view);
    const double pixels = static_cast<double>(width) * height;
    double before = 0.0;
    std::vector<double> shaded;
    for (const Step& step : kSteps) {
        const double upTo = FragmentsPassed(step.upTo);
        shaded.push_back((upTo - before) / pixels);
        before = upTo;
    }
    constexpr int kFrames = 10;
    std::vector<std::vector<double>> times(std::size(kSteps) + 1);
    for (const Step& step : kSteps) // not timed: the first frames prepare their state
        FrameMilliseconds(step.upTo, 2);
    for (int round = 0; round < rounds; ++round) {
        times[0].push_back(FrameMilliseconds(0, kFrames));
        for (size_t n = 0; n < std::size(kSteps); ++n)
            times[n + 1].push_back(FrameMilliseconds(kSteps[n].upTo, kFrames));
    }
    std::printf("%dx%d %s view (column %d, row %d, yaw %.0f): %.3f fragments a pixel, %.3f ms a "
                "frame, the chunks in %zu draws\n",
                width, height, view.name, view.column, view.row, view.yaw, before / pixels,
                Median(times.back()), LastChunkDrawCalls());
    std::printf("  %-8s %12s %10s\n", "pass", "fragments/px", "ms");
    double previous = Median(times[0]);
    std::printf("  %-8s %12s %10.3f\n", "finish", "", previous);
    for (size_t n = 0; n < std::size(kSteps); ++n) {
        const double ms = Median(times[n + 1]);
        std::printf("  %-8s %12.3f %10.3f\n", kSteps[n].name, shaded[n], ms - previous);
        previous = ms;
    }
    MeasureChunks(width, height, rounds);
}

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<std::pair<int, int>> sizes;
    for (int n = 2; n < argc; ++n) {
        int width = 0, height = 0;
        if (std::sscanf(argv[n], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
            std::fprintf(stderr, "usage: %s [ROUNDS [WIDTHxHEIGHT...]]\n", argv[0]);
            return 2;
        }
        sizes.emplace_back(width, height);
    }
    if (sizes.empty())
        sizes = {{1920, 1080}, {1024, 768}, {640, 480}};
    if (chdir(TOLVARA_SOURCE_DIR) != 0) {
        std::perror(TOLVARA_SOURCE_DIR);
        return 1;
    }
    int widest = 320, tallest = 240;
    for (const auto& size : sizes) {
        widest = std::max(widest, size.first);
        tallest = std::max(tallest, size.second);
    }
    OffscreenGL gl(widest, tallest);
    ResetWorldState();
    CreateFontLists();
    LoadSceneWithLevels(ShippedDataDir());
    ResizeView(320, 240);
    const View worst = WorstView();
    const View start{"start", kStartColumn, kStartRow, 0.0f};
    std::printf("fragments that pass the depth test, a pixel, and ms per frame by pass; "
                "median of %d rounds\n",
                rounds);
    for (const auto& size : sizes)
        for (const View& view : {start, worst})
            Measure(view, size.first, size.second, rounds);
    for (const auto& size : sizes) {
        ResizeView(size.first, size.second);
        MeasureTextureChange(size.first, size.second, rounds);
    }
    FreeFontLists();
    return 0;
}
