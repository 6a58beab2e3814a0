// NullBackend: what the files of the null backend share. The null backend is
// the platform contract (platform/Platform.h) with no window, no input and a
// clock the test drives: what tests link where they need no window, and
// where a new target starts. Like every backend it is one file a seam:
//   platform/null/NullWindow.cpp     no window system: no window or context can be made
//   platform/null/NullInput.cpp      no input: the messages the game posts, or a test's
//   platform/null/NullClock.cpp      a clock that moves only when the test or a wait moves it
//   platform/null/NullEnding.cpp     no close signal caught, no box shown
//   platform/null/NullTestHooks.cpp  what tests put in place of the backend's own
//   platform/null/NullAudio.cpp      no sound device: a record of what it was asked (NullAudio.h)
//   platform/null/NullNetwork.cpp    no socket: a connection the test plays (NullNetwork.h)
// Only these files include this header; each name is defined in the file
// named above it.
#pragma once

#include "platform/Input.h"
#include "platform/TestHooks.h"

#include <deque>
#include <string>

namespace NullBackend {

// platform/null/NullInput.cpp: the messages the game posted itself (quit
// requests), taken before a test's.
extern std::deque<PlatformMessage> postedMessages;

// platform/null/NullTestHooks.cpp: where the window's messages come from
// once the posted ones are taken (nullptr: nowhere), and the record of the
// display-mode calls.
extern MessageSource messageSource;
void RecordDisplayModeCall(const std::string& call);

} // namespace NullBackend
