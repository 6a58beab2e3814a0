// BrowserClock: the clock seam of the page's platform backend
// (platform/Clock.h): performance.now(), and waits that return at once. The
// page never blocks: its loop (web/WebGame.cpp) runs one cycle an animation
// frame, and the next animation frame is the wait.
#include "platform/Clock.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace {

int64_t RealNow() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

void NoSleep(int64_t) {}
void NoWait(int64_t) {}

} // namespace

uint32_t TickCount() {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The page's clock for platform/Clock.
const PlatformClock kRealClock = {RealNow, NoSleep, NoWait};
