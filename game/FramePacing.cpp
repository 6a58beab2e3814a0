// FramePacing: the wait at the end of each cycle of the main loop.
#include "game/FramePacing.h"

#include "platform/Platform.h"
#include "world/Viewer.h"

#include <algorithm>

TFramePacing FramePacing = {kFpsDisplay, true};

static constexpr int64_t kNanosecondsPerSecond = 1000000000;
static constexpr double kNanosecondsPerMillisecond = 1e6;
// Whether the buffer swap already paces the frames to the display: while the
// limiter does not sleep, each cycle that comes in well inside one refresh
// interval counts against it; most of the last few doing so means vsync is
// not honoured here (software rendering, some drivers and virtual machines),
// and the limiter sleeps from then on.
static constexpr int kCyclesWatched = 8;
static constexpr int kShortCyclesForNoVsync = 6;
static constexpr double kShortCycle = 0.85; // of a refresh interval

static FrameLimiter limiter;
static bool windowShown = true;
static bool windowFocused = true;
static bool swapPaces = false;   // the swap is taken to wait for the display
static uint32_t shortCycles = 0; // one bit a cycle, newest lowest: it was short
static int cyclesWatched = 0;
static bool waitedForChange = false; // the last cycle drew nothing and waited
static int64_t lastCycle = 0;        // the last cycle's length, before any cap
static bool waitEndTaken = false;    // WaitEndedAt has ended the last cycle's wait

void SetLimiterInterval(FrameLimiter& l, int64_t interval) {
    if (interval == l.interval)
        return;
    l.interval = interval;
    l.deadline = l.cycleStart + interval;
}

int64_t WaitForNextCycle(FrameLimiter& l) {
    int64_t now = ClockNow();
    if (l.cycleStart == 0) {
        l.cycleStart = now;
        l.deadline = now + l.interval;
        return 0;
    }
    // On time: sleep to the deadline. Late by less than half an interval (a
    // late wake-up on a busy machine): no sleep, and the deadlines stay where
    // they were, so such jitter costs no frames. Later than that (an
    // overrun): the deadlines start again from now, and nothing is caught up.
    int64_t next = l.deadline + l.interval;
    if (l.interval > 0 && now < l.deadline) {
        SleepUntil(l.deadline);
        now = ClockNow();
    } else if (now - l.deadline >= l.interval / 2) {
        next = now + l.interval;
    }
    const int64_t cycle = now - l.cycleStart;
    l.cycleStart = now;
    l.deadline = next;
    return cycle;
}

void ResetFramePacing() {
    FramePacing = TFramePacing{kFpsDisplay, true};
    limiter = FrameLimiter{};
    windowShown = windowFocused = true;
    swapPaces = false;
    shortCycles = 0;
    cyclesWatched = 0;
    waitedForChange = false;
    lastCycle = 0;
    waitEndTaken = false;
}

void StartFramePacing() {
    const int swapInterval = SetSwapInterval(FramePacing.Vsync);
    limiter = FrameLimiter{};
    windowShown = windowFocused = true;
    // Trusted until the cycles show otherwise.
    swapPaces = FramePacing.Vsync && swapInterval != 0;
    shortCycles = 0;
    cyclesWatched = 0;
    waitedForChange = false;
    lastCycle = 0;
    waitEndTaken = false;
    WaitForNextCycle(limiter);
}

void NoteWindowMessage(const PlatformMessage& message) {
    if (message.kind == MessageKind::Visible)
        windowShown = message.shown;
    else if (message.kind == MessageKind::Focus)
        windowFocused = message.focused;
}

bool GameWindowShown() {
    return windowShown;
}

bool GameWindowFocused() {
    return windowFocused;
}

static int64_t IntervalOf(int32_t framesPerSecond) {
    return framesPerSecond > 0 ? kNanosecondsPerSecond / framesPerSecond : 0;
}

// Takes note of one cycle the limiter did not sleep in.
static void WatchUnsleptCycle(int64_t cycle, int64_t refresh) {
    shortCycles = (shortCycles << 1) | (cycle < kShortCycle * refresh ? 1u : 0u);
    if (++cyclesWatched < kCyclesWatched)
        return;
    int short_ = 0;
    for (int n = 0; n < kCyclesWatched; ++n)
        short_ += (shortCycles >> n) & 1u;
    if (short_ >= kShortCyclesForNoVsync)
        swapPaces = false;
}

bool DrawsEveryCycle() {
    return FramePacing.Fps == 0;
}

// Blocks on messages until one comes or the clock reaches wakeAt (0: none).
static void WaitForChange(int64_t wakeAt) {
    if (wakeAt == 0) {
        WaitForMessage(kNoTimeout);
        return;
    }
    const int64_t left = wakeAt - ClockNow();
    if (left > 0)
        WaitForMessage(left);
}

// The display's rate, and the rate chosen (0: no cap).
static int32_t DisplayRate() {
    const int32_t display = DisplayRefreshRate();
    return display > 0 ? display : kDefaultRefreshRate;
}

static int32_t ChosenRate(int32_t display) {
    return FramePacing.Fps == kFpsDisplay ? display : FramePacing.Fps;
}

// One ordinary frame: what a step may count after a cycle without moving.
static int64_t OrdinaryFrame() {
    const int32_t display = DisplayRate();
    const int32_t chosen = ChosenRate(display);
    return chosen > 0 ? IntervalOf(chosen) : IntervalOf(display);
}

static void SetFrameTime(int64_t cycle) {
    FrameTime = static_cast<float>(static_cast<double>(cycle) / kNanosecondsPerMillisecond);
}

void EndGameCycle(bool drew, int64_t wakeAt) {
    const int32_t display = DisplayRate();
    const int64_t refresh = IntervalOf(display);
    const int32_t chosen = ChosenRate(display);
    const int64_t ordinary = OrdinaryFrame();

    int64_t cycle = 0;
    if (!drew) {
        // Nothing on the screen would change: wait for what changes it, then
        // begin afresh.
        WaitForChange(wakeAt);
        SetLimiterInterval(limiter, 0);
        cycle = WaitForNextCycle(limiter);
    } else if (!windowFocused) {
        const int32_t rate = chosen > 0 ? std::min(chosen, kUnfocusedFps) : kUnfocusedFps;
        SetLimiterInterval(limiter, IntervalOf(rate));
        cycle = WaitForNextCycle(limiter);
    } else if (chosen > 0 && chosen >= display && swapPaces) {
        // The swap waits for the display, which is the rate asked for.
        SetLimiterInterval(limiter, 0);
        cycle = WaitForNextCycle(limiter);
        // The first frame after a wait began with the wake-up, not with a
        // swap: its length says nothing of the swap's pacing.
        if (!waitedForChange)
            WatchUnsleptCycle(cycle, refresh);
    } else {
        SetLimiterInterval(limiter, IntervalOf(chosen));
        cycle = WaitForNextCycle(limiter);
    }
    waitedForChange = !drew;
    waitEndTaken = false;
    lastCycle = cycle;
    const bool moved = drew && windowShown && windowFocused;
    if (!moved)
        cycle = std::min(cycle, ordinary);
    SetFrameTime(cycle);
}

void WaitEndedAt(int64_t when) {
    // Only a wait after a cycle that drew nothing, and only once: the cycle
    // then began when EndGameCycle returned.
    if (!waitedForChange || waitEndTaken || when <= limiter.cycleStart)
        return;
    waitEndTaken = true;
    lastCycle += when - limiter.cycleStart;
    limiter.cycleStart = when;
    limiter.deadline = when + limiter.interval;
    SetFrameTime(std::min(lastCycle, OrdinaryFrame()));
}

int64_t PacingInterval() {
    return limiter.interval;
}
