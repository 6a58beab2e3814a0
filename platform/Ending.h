// Ending: how the game ends and what it says when it must, one of the seams
// of the platform contract (platform/Platform.h). A backend gives:
//   CatchCloseSignals           close signals as a close request; ending at once
//   SetWorkBeforeEndingAtOnce   what is done first when the program ends at once
//   IgnoreBrokenPipes           no end for a message to a closed pipe
//   ShowSystemMessageBox        its own message box
// and platform/MessageBox.cpp shows every box through ShowMessageBox.
#pragma once

#include <string>

// While on, SIGINT and SIGTERM act as a close request of the game window; a
// second one that comes before the first was taken as a message, a SIGHUP (the
// terminal is gone) or a lost connection to the X display end the program at
// once: the work set with SetWorkBeforeEndingAtOnce first (the edits kept),
// then any message box the game has open goes, the display-mode watcher gives
// the desktop its mode back, and the program ends (status 128 + the signal, or
// 1 for the lost display). Off gives the signals their default action.
void CatchCloseSignals(bool on);
// What must be done before the program ends at once; it runs on a thread of its
// own, once the game's thread is waiting for its next frame or has not got
// there within half a second. nullptr: nothing.
using WorkBeforeEnding = void (*)();
void SetWorkBeforeEndingAtOnce(WorkBeforeEnding work);
// Sets SIGPIPE to be ignored: a message to a closed pipe (stderr into a program
// that has ended) fails quietly instead of ending the game with the edits.
void IgnoreBrokenPipes();

// Shows a modal message box with an OK button. Tests replace the handler.
void ShowMessageBox(const std::string& caption, const std::string& text);
// The platform's own box (SDL's, or a box in the page), which ShowMessageBox
// shows, after saying the same on stderr, when no replacement is installed.
void ShowSystemMessageBox(const std::string& caption, const std::string& text);
