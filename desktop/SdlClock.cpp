// SdlClock: the clock seam of the desktop's platform backend
// (platform/Clock.h): CLOCK_MONOTONIC, its absolute sleep, and SDL's wait
// for an event; SDL's tick count. Owns nothing: a close signal
// (desktop/SdlEnding.cpp) ends a wait early, and while the game's thread waits
// here, the program may be ended at once with the edits kept.
#include "platform/Clock.h"

#include "desktop/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

using namespace SdlBackend;

uint32_t TickCount() {
    return SDL_GetTicks();
}

static constexpr int64_t kNanosecondsPerSecond = 1000000000;

static int64_t RealNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

static void RealSleepUntil(int64_t deadline) {
    if (deadline < 0)
        return;
    WaitingForFrame waiting;
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(deadline % kNanosecondsPerSecond);
    // Absolute, so an interrupted sleep goes on to the same end; a close
    // signal ends it early, so the close acts at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
        if (closeSignalled)
            return;
}

static void RealWaitForMessage(int64_t timeout) {
    // Without a window there is nothing to wait for (tests with a fake
    // message source): it would never end.
    if (closeSignalled || !ownMessages.empty() || timeout == 0 || gameWindow == nullptr)
        return;
    constexpr int64_t kLongestTimeout = INT32_MAX; // milliseconds SDL takes
    const int milliseconds =
        timeout < 0 ? -1
                    : static_cast<int>(std::min((timeout + 999999) / 1000000, kLongestTimeout));
    WaitingForFrame waiting;
    // A null event leaves whatever arrives in the queue for TakeOneMessage.
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

// The desktop's clock for platform/Clock.
const PlatformClock kRealClock = {RealNow, RealSleepUntil, RealWaitForMessage};
