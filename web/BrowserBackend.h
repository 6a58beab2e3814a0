// BrowserBackend: what the files of the page's backend of the platform
// contract (platform/Platform.h, on emscripten's html5.h) share. The backend
// is one file a seam, each owning what it says:
//   web/BrowserWindow.cpp       the canvas as the game window, its WebGL 1 context, the
//                               display mode's calls noted, presenting and the frame count
//   web/BrowserInput.cpp        the queue of the page's messages, keys by KeyboardEvent.code
//                               (web/BrowserKeys's table), the mouse through Pointer Lock,
//                               focus and visibility
//   web/BrowserControllers.cpp  the game controllers of the Gamepad API's standard mapping
//   web/BrowserClock.cpp        the clock (performance.now()) and waits that return at once
//   web/BrowserEnding.cpp       no signals or pipes; message boxes in the page
//   web/BrowserNetwork.cpp      the town server's connection on the browser's WebSocket
//   platform/openal/OpenALAudio.cpp  the sound on emscripten's OpenAL, the desktop's module too
// with web/BrowserPlatform.h what the page's loop needs beyond the contract.
// Only these files include this header; each name is defined in the file
// named above it.
#pragma once

#include "platform/Input.h"

namespace BrowserBackend {

// web/BrowserWindow.cpp: the page's canvas (a selector), and whether the
// game window is made.
extern const char* const kCanvas;
extern bool windowMade;

// web/BrowserInput.cpp: queues a message and wakes the page's loop.
void Queue(const PlatformMessage& message);
// Wakes the page's loop as a queued message does.
void WakeTheLoop();
// A new game window: no messages, nothing held, no lock asked for.
void ResetInput();
// The window shown or gone: the browser's events to the game, or none.
void StartInput();
void StopInput();
// Whether the canvas has the keyboard, as the window was shown.
void NoteCanvasFocus(bool focused);

// web/BrowserControllers.cpp: looks at every controller, queuing what changed.
void PollPads();
// Forgets every controller.
void LetGoAllPads();
// The browser's news of controllers plugged in or out while on.
void SetPadHandlers(bool on);

} // namespace BrowserBackend
