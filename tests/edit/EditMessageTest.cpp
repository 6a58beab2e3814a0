// The message above edit mode's bottom line stays for six seconds on the
// pacing clock, the one clock every timed thing in the game reads.
#include "edit/EditMode.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>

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

} // namespace
