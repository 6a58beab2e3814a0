// Clock: which clock the main loop paces itself by and waits on, for both
// builds: the platform's own (kRealClock) or one a test installs. Owns only
// the pointer to the clock in use.
#include "platform/Clock.h"
#include "platform/TestHooks.h"

static const PlatformClock* platformClock = &kRealClock;

void SetPlatformClock(const PlatformClock* clock) {
    platformClock = clock != nullptr ? clock : &kRealClock;
}

int64_t ClockNow() {
    return platformClock->now();
}

void SleepUntil(int64_t deadline) {
    platformClock->sleepUntil(deadline);
}

void WaitForMessage(int64_t timeout) {
    platformClock->waitForMessage(timeout);
}
