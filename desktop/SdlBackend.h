// SdlBackend: what the files of the desktop's backend of the platform
// contract (platform/Platform.h, on SDL2) share. The backend is one file a
// seam, each owning what it says:
//   desktop/SdlWindow.cpp       the video subsystem, the display mode, the game window, its
//                               OpenGL context, presenting and the frame reports
//   desktop/SdlInput.cpp        the window's messages, key codes and names
//   desktop/SdlMouse.cpp        the captured mouse and its watch
//   desktop/SdlControllers.cpp  the game controllers and the player's mappings
//   desktop/SdlClock.cpp        the monotonic clock, its sleep and the wait for a message
//   desktop/SdlEnding.cpp       close signals, ending at once, the message boxes
//   desktop/SdlTestHooks.cpp    what tests put in place of the backend's own
//   platform/openal/OpenALAudio.cpp  the sound on OpenAL Soft, the page's module too
// Only these files include this header; each name is defined in the file
// named above it, the queue of the platform's own messages in this header.
// SdlInput reads the window's state (SdlWindow) and SdlWindow captures the
// mouse (SdlMouse); no file of these calls one that calls it back.
#pragma once

#include "platform/Input.h"
#include "platform/TestHooks.h"

#include <SDL.h>

#include <csignal>
#include <cstdint>
#include <deque>
#include <string>

namespace SdlBackend {

// desktop/SdlWindow.cpp: the one game window and its rendering context; nullptr when none.
extern SDL_Window* gameWindow;
extern SDL_GLContext renderingContext;

// Enters SDL's full screen for a window made at the screen's size once its
// first frame is presented; nothing otherwise. Called before SDL's events are
// read, so that the events it makes are read next.
void EnterFullScreenLate();

// This header: the messages the platform makes itself (quit requests, the
// first size, a controller's state when taken up), taken before SDL's events
// (desktop/SdlInput.cpp).
inline std::deque<PlatformMessage> ownMessages;

// desktop/SdlMouse.cpp: captures the mouse for the shown window: relative
// motion, and on X11 the watch that falls back to warping the pointer.
void CaptureMouse();
// Gives the pointer back: no watch, no relative mode, the cursor shown.
void ReleaseMouse();
// Relative motion has come: relative mode works here, no watch is needed.
void NoteRelativeMotion();
// Counts the X server's pointer motions while the watch is on; enough of them
// before any relative motion switch to warping the pointer.
void WatchPointerMotion(const SDL_SysWMmsg* msg);

// desktop/SdlControllers.cpp: the controllers plugged in before the game
// began, taken up, each a PadAdded message and its state.
void QueuePadsPluggedIn();
// Lets every open controller go.
void LetGoAllPads();
// A controller's event (device added or removed, axis, button) as a message;
// message is left as it is for anything the game does not use.
void TranslatePadEvent(const SDL_Event& event, PlatformMessage& message);

// desktop/SdlEnding.cpp: set by a close signal until TakeOneMessage takes it
// as a Close message.
extern volatile std::sig_atomic_t closeSignalled;
// While one lives, the game's thread waits for its next frame: the thread
// that ends the program at once may keep the edits now.
struct WaitingForFrame {
    WaitingForFrame();
    ~WaitingForFrame();
    WaitingForFrame(const WaitingForFrame&) = delete;
    WaitingForFrame& operator=(const WaitingForFrame&) = delete;
};

// desktop/SdlTestHooks.cpp: where the window's messages come from once the
// platform's own are taken (nullptr: SDL's queue), what ends the program at
// once, and the record of the display-mode calls.
extern MessageSource messageSource;
extern volatile ImmediateExit immediateExit;
void RecordDisplayModeCall(const std::string& call);

} // namespace SdlBackend
