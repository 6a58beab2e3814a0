// DisplayModeWatcher: a small process that gives the desktop its display mode
// back however the full-screen game ends, a crash or SIGKILL included.
//
// Before the game switches the mode, StartDisplayModeWatcher starts the
// program again with an internal argument. That process records the mode of
// the output the game plays on (XRandR), lets go of the X server and blocks on
// a socket to the game. When the socket closes (the game ended, crashed or was
// killed) it restores the recorded mode if it is no longer set, and exits.
// Games that play on one display at once share the desktop's mode through a
// lock file per display ($XDG_RUNTIME_DIR/tolvara-display-mode-DISPLAY): the
// first records it, the last gives it back. The only module that knows X11
// and XRandR besides SDL.
#pragma once

#include <string>

// The internal argument that makes the program the watcher: "NAME=FD".
extern const char* const kDisplayModeWatcherArgument;

// The program to start as the watcher (the game's own executable); empty,
// the default, starts none (tests).
void SetDisplayModeWatcherProgram(const std::string& path);

// Starts the watcher and waits until it has recorded the desktop's mode.
// False, after saying why on stderr, when it cannot; the game then plays on.
bool StartDisplayModeWatcher();
// Tells the watcher the game's full-screen mode is set now: a mode other than
// this and the desktop's, found when the game was killed, is the player's
// choice, which the watcher leaves.
void TellWatcherTheGameModeIsSet();
// Lets the watcher go (the game has given the desktop its mode back itself):
// it looks at the mode once more and exits.
void StopDisplayModeWatcher();
// Asks the running watcher to restore the mode now and waits a moment for its
// answer. Safe inside a signal handler; nothing when no watcher runs.
void AskWatcherToRestoreNow();

// The running watcher's process id, or -1 when none runs.
int DisplayModeWatcherProcess();

// The watcher's side: runs the watcher on the socket fd and returns the
// program's exit status.
int RunDisplayModeWatcher(int fd);
