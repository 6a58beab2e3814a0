// NullClock: the clock seam of the null backend (platform/Clock.h): a clock
// the test drives (platform/null/NullClock.h). Owns the clock's time, in
// nanoseconds.
#include "platform/null/NullClock.h"

#include "platform/Clock.h"
#include "platform/null/NullBackend.h"

#include <cstdint>
#include <limits>

static int64_t now = 0;

void SetNullClockTime(int64_t nanoseconds) {
    now = nanoseconds;
}

uint32_t TickCount() {
    return static_cast<uint32_t>(now / 1000000);
}

static int64_t NullNow() {
    return now;
}

// The sleep is over at once, and the time is its deadline.
static void NullSleepUntil(int64_t deadline) {
    if (deadline > now)
        now = deadline;
}

// Nothing but a posted message ends the wait, so the timeout passes whole;
// without one it would never end, so it takes no time.
static void NullWaitForMessage(int64_t timeout) {
    if (!NullBackend::postedMessages.empty() || timeout <= 0)
        return;
    const int64_t latest = std::numeric_limits<int64_t>::max();
    now = timeout > latest - now ? latest : now + timeout;
}

const PlatformClock kRealClock = {NullNow, NullSleepUntil, NullWaitForMessage};
