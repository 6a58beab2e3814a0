// How long the game's own RenderFrame takes on OSMesa at 640 x 480, from the
// start position: with the shipped levels, with two empty levels, and with
// the worst case the level files allow (every ground cell a wall, every upper
// cell a tower). Textures are the shipped pictures wherever they exist.
#include "game/Unit1.h"
#include "gfx/FontUnit.h"
#include "platform/Platform.h"
#include "world/MapandVars.h"
#include "world/myFunctions.h"

#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

static constexpr int kWidth = 640;
static constexpr int kHeight = 480;
static constexpr int kStartColumn = 40;
static constexpr int kStartRow = 19;

static int missingPictures = 0;

static void CountMessageBox(const std::string&, const std::string&) {
    ++missingPictures;
}

// A folder with a Level.dat and a Level2.dat made of one letter each (or
// empty), removed again at the end of the run.
class LevelFolder {
  public:
    LevelFolder(char levelOne, char levelTwo) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolvara-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        Write("Level.dat", levelOne);
        Write("Level2.dat", levelTwo);
    }
    ~LevelFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

  private:
    void Write(const char* name, char letter) const {
        std::ofstream out(path_ + "/" + name, std::ios::binary);
        if (letter == '\0')
            return;
        for (int row = 0; row < kLevelRows; ++row)
            out << std::string(kLevelColumns, letter) << "\r\n";
    }
    std::string path_;
};

// Loads the scene as the game's start-up does, reading the levels from folder.
static void LoadScene(const std::string& folder) {
    ResetWorldState();
    missingPictures = 0;
    LoadStartupTextures(); // Data/ of the source tree: the working directory
    ReadLevelOne(folder + "/Level.dat");
    ReadLevelTwo(folder + "/Level2.dat");
    PlaceViewer(kStartColumn, kStartRow);
    ResizeView(kWidth, kHeight);
}

static void DrawFrames(benchmark::State& state, const std::string& folder) {
    LoadScene(folder);
    for (auto _ : state) {
        RenderFrame();
        glFinish(); // the frame is done only when its pixels are
    }
    state.counters["walls"] = WallCount;
    state.counters["upper"] = SlabCount + RailCount + TowerCount;
    if (missingPictures > 0)
        state.SetLabel(std::to_string(missingPictures) + " pictures missing, drawn untextured");
    GLuint textures[] = {TexWall, TexFront, TexBack,   TexLeft,   TexRight, TexDown,
                         TexUp,   TexMuro,  TexMuro01, TexMuro02, TexPiso01};
    glDeleteTextures(11, textures);
}

static void BM_ShippedLevels(benchmark::State& state) {
    DrawFrames(state, std::string(TOLVARA_SOURCE_DIR) + "/Data");
}

static void BM_EmptyLevels(benchmark::State& state) {
    LevelFolder empty('\0', '\0');
    DrawFrames(state, empty.Path());
}

static void BM_WorstCase(benchmark::State& state) {
    LevelFolder full('R', 'L');
    DrawFrames(state, full.Path());
}

BENCHMARK(BM_ShippedLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorstCase)->Unit(benchmark::kMillisecond)->UseRealTime();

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

    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    std::vector<unsigned char> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    if (context == nullptr ||
        !OSMesaMakeCurrent(context, frame.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        std::fprintf(stderr, "cannot create an OSMesa context\n");
        return 1;
    }
    // The state the game's start-up leaves.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    CreateFontLists(); // the credit line is part of every frame

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeFontLists();
    OSMesaDestroyContext(context);
    return 0;
}
