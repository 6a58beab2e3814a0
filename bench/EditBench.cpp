// How long an edit takes to reach the screen: compiling again the chunk
// lists of one changed cell, against building the whole world's lists, on
// the shared off-screen context (OSMesa), for the shipped levels and for the
// fullest level the files allow; and a whole edit as the player makes it
// (F2, aim, a click, Ctrl+Z), through the game window's message handler.
//
// Prints milliseconds: the median and the largest of every chunk column of
// the grid, each measured several times, ground storey and storeys above.
#include "game/Controls.h"
#include "edit/EditMode.h"
#include "game/GameRuntime.h"
#include "gfx/WorldLists.h"
#include "offscreen/DataFolders.h"
#include "offscreen/OffscreenGL.h"
#include "platform/Platform.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Processor time of the whole process: what an edit costs in work, which
// other programs on a busy machine do not stretch the way they stretch the
// time on the clock.
static double ProcessMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Time on the clock and processor time from one start.
struct Stopwatch {
    Clock::time_point clock = Clock::now();
    double process = ProcessMilliseconds();
};

struct Sample {
    double clockMs, processMs;
};

static Sample Since(const Stopwatch& start) {
    return Sample{std::chrono::duration<double, std::milli>(Clock::now() - start.clock).count(),
                  ProcessMilliseconds() - start.process};
}

struct Figures {
    double median, ninetieth, largest; // on the clock
    double largestProcess;             // processor time
};

// The median, the 90th percentile and the largest on the clock, where a busy
// machine shows in the largest first, and the largest in processor time.
static Figures FiguresOf(const std::vector<Sample>& samples) {
    std::vector<double> clock, process;
    for (const Sample& sample : samples) {
        clock.push_back(sample.clockMs);
        process.push_back(sample.processMs);
    }
    std::sort(clock.begin(), clock.end());
    return Figures{clock[clock.size() / 2], clock[clock.size() * 9 / 10], clock.back(),
                   *std::max_element(process.begin(), process.end())};
}

static void IgnoreMessageBox(const std::string&, const std::string&) {}

constexpr int kRounds = 7;
constexpr int kChunkCells = 8; // as gfx/WorldLists cuts the grid

// RebuildWorldListsAt for the middle cell of every chunk column, kRounds
// times each, the lists finished by GL each time.
static Figures TimeChunkRebuilds(bool ground) {
    std::vector<Sample> times;
    for (int round = 0; round < kRounds; ++round)
        for (int row = kChunkCells / 2; row <= kLevelRows; row += kChunkCells)
            for (int column = kChunkCells / 2; column <= kLevelColumns; column += kChunkCells) {
                glFinish();
                const Stopwatch start;
                RebuildWorldListsAt(column, row, ground, !ground);
                glFinish();
                times.push_back(Since(start));
            }
    return FiguresOf(times);
}

static Figures TimeWholeBuilds() {
    std::vector<Sample> times;
    for (int round = 0; round < kRounds; ++round) {
        glFinish();
        const Stopwatch start;
        BuildWorldLists();
        glFinish();
        times.push_back(Since(start));
    }
    return FiguresOf(times);
}

static void Press(int code) {
    GameWndProc(KeyMessage(MessageKind::KeyDown, code, 0));
    GameWndProc(KeyMessage(MessageKind::KeyUp, code, 0));
}

// A wall placed on the ground two cells ahead and taken away again with
// Ctrl+Z, all over the town: each a whole edit as the message handler makes
// it (the cell, the item lists from the cells, the chunk lists).
static Figures TimeWholeEdits() {
    std::vector<Sample> times;
    Press(kKeyEditMode);
    Press(kKeyFirstPiece);
    for (int round = 0; round < kRounds; ++round)
        for (int row = 4; row <= kLevelRows; row += 6)
            for (int column = 2; column <= kLevelColumns; column += 6) {
                PlaceViewer(column, row);
                Yaw = 0.0f;
                Pitch = 14.0f; // two cells ahead
                for (bool undo : {false, true}) {
                    const int32_t walls = WallCount;
                    glFinish();
                    const Stopwatch start;
                    if (undo) {
                        GameWndProc(KeyMessage(MessageKind::KeyDown, kKeyControl, 0));
                        Press(kKeyUndo);
                        GameWndProc(KeyMessage(MessageKind::KeyUp, kKeyControl, 0));
                    } else {
                        GameWndProc(MouseButtonMessage(MessageKind::MouseDown, kMouseButtonLeft));
                    }
                    glFinish();
                    const Sample took = Since(start);
                    if (WallCount != walls)
                        times.push_back(took); // only the edits that changed a cell
                }
            }
    Press(kKeyEditMode);
    return FiguresOf(times);
}

int main() {
    // The pictures and levels are read from Data/ under the source tree.
    if (chdir(TOLVARA_SOURCE_DIR) != 0) {
        std::perror(TOLVARA_SOURCE_DIR);
        return 1;
    }
    SetMessageBoxHandler(IgnoreMessageBox);
    TempDir full;
    full.Write("Level.dat", UniformLevel('R'));
    full.Write("Level2.dat", UniformLevel('L'));
    struct World {
        const char* name;
        std::string folder;
    } worlds[] = {{"shipped", ShippedDataDir()}, {"walls+towers", full.Path()}};

    std::printf("ms to bring the world's vertex buffers up to date, 640x480, %d rounds over "
                "every chunk column:\n",
                kRounds);
    std::printf("%-14s %-34s %9s %9s %9s | %s\n", "levels", "what", "median", "90%", "largest",
                "largest in processor time");
    for (const World& world : worlds) {
        ResetWorldState();
        ResetEditMode();
        OffscreenGL gl(640, 480);
        LoadSceneWithLevels(world.folder);
        ResizeView(640, 480);
        RenderFrame(); // the renderer's first use costs apart
        auto line = [&](const char* what, Figures f) {
            std::printf("%-14s %-34s %9.3f %9.3f %9.3f | %9.3f\n", world.name, what, f.median,
                        f.ninetieth, f.largest, f.largestProcess);
        };
        line("one cell's chunk, ground storey", TimeChunkRebuilds(true));
        line("one cell's chunks, storeys above", TimeChunkRebuilds(false));
        line("the whole world", TimeWholeBuilds());
        // Whole edits need the level files in Data/: the shipped ones only,
        // and nothing is saved.
        if (world.folder == ShippedDataDir())
            line("a whole edit (click or Ctrl+Z)", TimeWholeEdits());
        ResetEditMode();
        FreeWorldLists();
    }
    ResetWorldState();
    return 0;
}
