// StartupSteps: the start-up step marks, read off the platform's own clock
// (kRealClock: a test's fake clock does not move at start-up). Owns nothing.
#include "platform/StartupSteps.h"

#include "platform/Clock.h"

#include <cstdio>
#include <cstdlib>

void MarkStartupStep(const char* name) {
    const char* wanted = std::getenv("TOLVARA_REPORT_FRAMES");
    if (wanted == nullptr || *wanted == '\0')
        return;
    std::fprintf(stderr, "tolvara: start-up step %s at %.3f ms\n", name,
                 static_cast<double>(kRealClock.now()) / 1e6);
}
