// The message above edit mode's bottom line stays for six seconds on the
// pacing clock, the one clock every timed thing in the game reads.
#include "edit/EditMode.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr int64_t kMs = 1000 * 1000;

int64_t fakeNow = 0;

const PlatformClock kStoppedClock = {
    [] { return fakeNow; },
    [](int64_t deadline) { fakeNow = deadline > fakeNow ? deadline : fakeNow; },
    [](int64_t timeout) { fakeNow += timeout; },
};

TEST(EditMessage, ShowsForSixSecondsOnThePacingClock) {
    struct Case {
        int64_t after; // since it was said
        bool shown;
    } cases[] = {
        {0, true},           {5999 * kMs, true},   {6000 * kMs - 1, true},
        {6000 * kMs, false}, {60000 * kMs, false},
    };
    SetPlatformClock(&kStoppedClock);
    for (const Case& c : cases) {
        ResetEditMode();
        fakeNow = 1000 * kMs;
        SayInEditMode("placed R wall at 20,20");
        fakeNow += c.after;
        EXPECT_EQ(EditMessageLine(640), c.shown ? "placed R wall at 20,20" : "")
            << c.after / kMs << " ms after";
    }
    SetPlatformClock(nullptr);
    ResetEditMode();
}

// A message wider than the window is wrapped between words, every line
// within the width (10 pixels a character, one left over), nothing lost;
// a word wider than the window is cut where it must be. Outside edit mode the
// frame shows it too (F5's and F12's say where things went).
TEST(EditMessage, WrapsAtTheWindowsWidthAndShowsOutsideEditMode) {
    const std::string f5 = "F5: not read again: save (Ctrl+S) or undo (Ctrl+Z) the edits first";
    struct Case {
        std::string said;
        int32_t width;
        std::string shown;
    } cases[] = {
        {f5, 640, "F5: not read again: save (Ctrl+S) or undo (Ctrl+Z) the edits\nfirst"},
        {f5, 320, "F5: not read again: save\n(Ctrl+S) or undo (Ctrl+Z) the\nedits first"},
        {f5, 1024, f5},
        {"F12: screenshot saved as /home/someone/Pictures/tolvara-2026-01-01_10-00-00.png", 240,
         "F12: screenshot saved\nas\n/home/someone/Pictures/\ntolvara-2026-01-01_10-0\n0-00.png"},
        {"tiny", 10, ""},
    };
    SetPlatformClock(&kStoppedClock);
    for (const Case& c : cases) {
        ResetEditMode();
        fakeNow = 1000 * kMs;
        SayInEditMode(c.said);
        EXPECT_EQ(EditMessageLine(c.width), c.shown) << c.width;
        EXPECT_EQ(EditFrameOverlays(c.width).message, c.shown) << "outside edit mode";
        EXPECT_FALSE(EditFrameOverlays(c.width).editLines);
        EXPECT_NE(EditMessageEndsAt(), 0) << "the message's end is timed outside edit mode too";
    }
    SetPlatformClock(nullptr);
    ResetEditMode();
}

} // namespace
