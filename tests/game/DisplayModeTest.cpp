// The display mode comes back when start-up fails half-way, seen through the
// platform's record of its display-mode calls. SDL's dummy video driver has
// no OpenGL, so creating the game window fails right after the mode switch.
// (The other ways out need the real program: tests/e2e/data_faults_e2e.sh.)
#include "game/GameRuntime.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class DisplayMode : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        PlatformStart();
    }
    void TearDown() override {
        PlatformStop();
        unsetenv("SDL_VIDEODRIVER");
        ResetWorldState();
    }
};

TEST_F(DisplayMode, AFailedStartUpGivesBackTheModeItSwitched) {
    struct Case {
        TGameSettings settings;
        std::vector<std::string> calls;
    } cases[] = {
        {{true, 800, 600, 32}, {"switch 800x600x32", "restore"}},
        {{true, 640, 480, 16}, {"switch 640x480x16", "restore"}},
        {{false, 640, 480, 16}, {}}, // a window: the mode is never touched
    };
    for (const Case& c : cases) {
        GameSettings = c.settings;
        const size_t before = DisplayModeCalls().size();
        EXPECT_THROW(RunGame(), PlatformError);
        const std::vector<std::string> calls(DisplayModeCalls().begin() + before,
                                             DisplayModeCalls().end());
        EXPECT_EQ(calls, c.calls) << "full screen " << c.settings.FullScreen;
    }
}

} // namespace
