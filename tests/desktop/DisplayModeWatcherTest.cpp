// A display-mode watcher that cannot start: the game says why on stderr and
// plays on without one. (The watcher at work, restoring the mode after every
// way out, is tested on a real X server: tests/e2e/display_mode_e2e.sh.)
#include "desktop/DisplayModeWatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DisplayModeWatcher, OneThatCannotStartIsReportedAndTheGamePlaysOn) {
    struct Case {
        const char* program;
        bool started;
        const char* said; // on stderr
    } cases[] = {
        {"", false, ""}, // no program set (tests, tools): no watcher, nothing said
        {"/nonexistent/tolvara", false, "cannot start the display-mode watcher"},
        {"/bin/true", false, "the display-mode watcher did not start (error: it ended at once)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetDisplayModeWatcherProgram(c.program);
        testing::internal::CaptureStderr();
        const bool started = StartDisplayModeWatcher();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(started, c.started);
        if (*c.said == '\0')
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Nothing to stop or to ask: both are harmless without a watcher.
        AskWatcherToRestoreNow();
        StopDisplayModeWatcher();
    }
    SetDisplayModeWatcherProgram("");
}

} // namespace
