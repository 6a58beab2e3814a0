// NullClock: the null backend's clock (platform/null/NullClock.cpp), which a
// test drives. It stands still until SetNullClockTime moves it; SleepUntil
// jumps to its deadline, and WaitForMessage, which nothing but a posted
// message ends, takes its whole timeout at once (kNoTimeout: no time).
#pragma once

#include <cstdint>

// Sets the clock to nanoseconds (ClockNow's time; TickCount gives it in
// milliseconds).
void SetNullClockTime(int64_t nanoseconds);
