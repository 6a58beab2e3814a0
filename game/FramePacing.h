// FramePacing: how long each cycle of the main loop lasts, and why.
//
// Owns the pacing choices (FramePacing, from the command line), the game
// window's shown and focused state as its messages tell it, and the limiter
// that sleeps each cycle to an absolute deadline. Every time it reads comes
// from the platform's one clock (ClockNow): the cycle's start, the deadline
// and FrameTime alike, so walking speed cannot drift from the frame rate.
//
// Once a cycle, after the frame, EndGameCycle decides how long to wait:
// - the window hidden or minimised: no frame was drawn; block on messages for
//   at most 100 ms;
// - the window without the keyboard focus: at most 10 frames a second;
// - otherwise the chosen rate (--fps, by default the display's refresh rate),
//   unless the buffer swap already waits for the display at that rate: that
//   is trusted while the cycles take about a refresh interval, and no longer
//   once most of a few cycles come in well inside one.
// Then FrameTime becomes the length of the whole cycle, the wait included.
#pragma once

#include <cstdint>

struct PlatformMessage;

// The pacing choices.
struct TFramePacing {
    int32_t Fps; // frames a second at most; kFpsDisplay: the display's rate; 0: no cap
    bool Vsync;  // ask the buffer swap to wait for the display
};
constexpr int32_t kFpsDisplay = -1;
extern TFramePacing FramePacing; // {kFpsDisplay, true} unless the command line says else

constexpr int32_t kDefaultRefreshRate = 60;        // when the display does not say
constexpr int32_t kUnfocusedFps = 10;              // frames a second without the keyboard
constexpr int64_t kHiddenWait = 100 * 1000 * 1000; // nanoseconds of one wait while hidden

// Sleeps the cycles of a loop to absolute deadlines one interval apart: no
// drift; a cycle late by less than half an interval keeps the deadlines
// where they were, and after a longer overrun they start again from then, so
// there is never a burst of catch-up cycles.
struct FrameLimiter {
    int64_t interval = 0;   // nanoseconds from one cycle's start to the next; 0 paces nothing
    int64_t cycleStart = 0; // when the current cycle began; 0 before the first
    int64_t deadline = 0;   // when the next cycle may begin
};

// Sets the interval; a new one counts from the current cycle's start.
void SetLimiterInterval(FrameLimiter& limiter, int64_t interval);
// Sleeps until the deadline (not at all when late) and begins the next
// cycle. Returns the length of the cycle that ended, the wait included (0 for
// the first call, which only begins a cycle).
int64_t WaitForNextCycle(FrameLimiter& limiter);

// Puts the pacing choices and state back to their start values (tests).
void ResetFramePacing();
// At the start of the main loop: asks for vsync as chosen, takes the window
// as shown and focused, and begins the first cycle.
void StartFramePacing();
// Takes note of the window's Visible and Focus messages.
void NoteWindowMessage(const PlatformMessage& message);
// Whether the window is shown (not hidden or minimised), and has the keyboard.
bool GameWindowShown();
bool GameWindowFocused();
// The end of one cycle, after its frame: waits as the window's state and the
// choices say, then sets FrameTime to the whole cycle's length; after a cycle
// in which nothing could move, to at most one ordinary frame's.
void EndGameCycle();
// The interval the limiter slept the last cycle to, in nanoseconds; 0 when it
// did not sleep (tests).
int64_t PacingInterval();
