// TestHooks: where tests put their own in place of the platform's: the
// window's messages, the clock, the end of the program, the message boxes,
// and the display-mode calls made so far. Each hook given nullptr puts the
// platform's own back.
//
// The seams it hooks into are only named here, so that their modules can
// include it without a loop; a caller includes the seam's own header for
// PlatformMessage (platform/Input.h) and PlatformClock (platform/Clock.h).
#pragma once

#include <string>
#include <vector>

struct PlatformClock;
struct PlatformMessage;

// Where TakeOneMessage gets the window's messages from once the platform's own
// (a close signal, a posted quit, the first size) are taken: tests install a
// fake one; nullptr restores the window system's event queue.
using MessageSource = bool (*)(PlatformMessage& message);
void SetMessageSource(MessageSource source);
// Installs a replacement clock; nullptr restores the real one (kRealClock).
void SetPlatformClock(const PlatformClock* clock);
// What ends the program at once: _exit(status) unless tests install their own;
// nullptr restores _exit.
using ImmediateExit = void (*)(int status);
void SetImmediateExit(ImmediateExit exit);
using MessageBoxHandler = void (*)(const std::string& caption, const std::string& text);
// Installs a replacement for ShowMessageBox; nullptr restores the real one.
void SetMessageBoxHandler(MessageBoxHandler handler);
// The SwitchDisplayMode and RestoreDisplayMode calls made so far,
// "switch 800x600x32" and "restore", so
// tests can check that every way out gives the mode back. With the
// environment variable TOLVARA_DISPLAY_MODE_LOG naming a file, each is also
// appended to that file as it happens, for tests of the real program.
const std::vector<std::string>& DisplayModeCalls();
