// Clock: time and waiting, one of the seams of the platform contract
// (platform/Platform.h). A backend gives:
//   kRealClock     its monotonic clock, its sleep and its wait for a message
//   TickCount      milliseconds, wrapping at 2^32
// and platform/Clock.cpp goes through the clock in use (ClockNow, SleepUntil,
// WaitForMessage), which a test may replace (platform/TestHooks.h).
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t TickCount();
// The clock the main loop paces itself by, and its two ways of waiting.
// Tests install a fake one (SetPlatformClock).
struct PlatformClock {
    int64_t (*now)();                        // nanoseconds on a monotonic clock
    void (*sleepUntil)(int64_t deadline);    // until that time on the same clock
    void (*waitForMessage)(int64_t timeout); // until a message is pending, or timeout ns
};
// The platform's own clock: CLOCK_MONOTONIC and SDL's waits on the desktop
// (desktop/SdlClock.cpp), performance.now() and no waits in the page
// (web/BrowserClock.cpp), the time a test sets in the null backend
// (platform/null/NullClock.h). The functions below (platform/Clock.cpp)
// go through it unless a test installs another.
extern const PlatformClock kRealClock;
// Nanoseconds on the monotonic clock.
int64_t ClockNow();
// Sleeps until the absolute time deadline (ClockNow's clock); returns early
// when a close signal comes.
void SleepUntil(int64_t deadline);
// Blocks until a message is waiting or timeout nanoseconds have passed;
// kNoTimeout: until a message is waiting. A close signal ends the wait.
constexpr int64_t kNoTimeout = -1;
void WaitForMessage(int64_t timeout);
