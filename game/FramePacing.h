// FramePacing: how long each cycle of the main loop lasts, and why.
//
// Owns the pacing choices (FramePacing, from the command line), the game
// window's shown and focused state as its messages tell it, and the limiter
// that sleeps each cycle to an absolute deadline. Every time it reads comes
// from the platform's one clock (ClockNow): the cycle's start, the deadline
// and FrameTime alike, so walking speed cannot drift from the frame rate.
//
// A frame is drawn only when the picture would change (the main loop
// decides); a still picture costs no processor time at all. Once a cycle,
// EndGameCycle decides how long to wait:
// - no frame was drawn (nothing changed, or the window is hidden or
//   minimised): block on messages until one comes, or until the next timed
//   change of the picture; the next cycle begins afresh;
// - the window without the keyboard focus: at most 10 frames a second;
// - otherwise the chosen rate (--fps, by default the display's refresh rate),
//   unless the buffer swap already waits for the display at that rate: that
//   is trusted while the cycles take about a refresh interval, and no longer
//   once most of a few cycles come in well inside one.
// Then FrameTime becomes the length of the whole cycle, the wait included;
// after a wait for messages, at most one ordinary frame's, so the first step
// after standing still is an ordinary one. Where the platform cannot block
// (the page, whose loop sleeps between animation frames instead), the loop
// says when the wait really ended (WaitEndedAt), and the cycles count from
// then just the same: a key held 30 ms turns the view as far as it does on
// the desktop, however long the picture stood still before.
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

constexpr int32_t kDefaultRefreshRate = 60; // when the display does not say
constexpr int32_t kUnfocusedFps = 10;       // frames a second without the keyboard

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
// Whether every cycle draws a frame, changed or not: --fps 0, flat out, for
// benchmarks.
bool DrawsEveryCycle();
// The end of one cycle. After a frame (drew): waits as the window's state and
// the choices say. Without one: blocks on messages until one comes or the
// clock reaches wakeAt (0: nothing timed ahead, no timeout). Then sets
// FrameTime to the whole cycle's length; after a cycle in which nothing could
// move, or that waited for messages, to at most one ordinary frame's.
void EndGameCycle(bool drew, int64_t wakeAt = 0);
// For a loop whose waits for messages return at once and which waits outside
// the cycle instead: after a cycle that drew nothing, when that wait ended
// (the arrival of the message, or the timeout, that woke the loop). The next
// cycle counts from then, and FrameTime becomes what a wait in EndGameCycle
// ending then gives. Later calls before the next cycle change nothing.
void WaitEndedAt(int64_t when);
// The interval the limiter slept the last cycle to, in nanoseconds; 0 when it
// did not sleep (tests).
int64_t PacingInterval();
