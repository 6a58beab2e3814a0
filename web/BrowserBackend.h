// BrowserBackend: what the files of the page's backend of the platform
// contract (platform/Platform.h, on emscripten's html5.h) share. The backend
// is one file a seam, each owning what it says:
//   web/BrowserWindow.cpp       the canvas as the game window, its WebGL 1 context, the
//                               display mode's calls noted, presenting and the frame count
//   web/BrowserMessages.cpp     the queue of the page's messages, which the others fill
//   web/BrowserInput.cpp        the browser's events as messages: keys by KeyboardEvent.code
//                               (web/BrowserKeys's table), the mouse through Pointer Lock,
//                               focus and visibility
//   web/BrowserControllers.cpp  the game controllers of the Gamepad API's standard mapping
//   web/BrowserClock.cpp        the clock (performance.now()) and waits that return at once
//   web/BrowserEnding.cpp       no signals or pipes; message boxes in the page
//   web/BrowserNetwork.cpp      the town server's connection on the browser's WebSocket
//   platform/openal/OpenALAudio.cpp  the sound on emscripten's OpenAL, the desktop's module too
// with web/BrowserPlatform.h what the page's loop needs beyond the contract.
// Only these files include this header; each name is defined in the file
// named above it. The window starts the input and the controllers, the input
// polls the controllers, and each queues into web/BrowserMessages.cpp: no
// file of these calls one that calls it back.
#pragma once

#include "platform/Input.h"

namespace BrowserBackend {

// The page's canvas, the game window (a selector).
constexpr char kCanvas[] = "#canvas";

// web/BrowserMessages.cpp: queues a message and wakes the page's loop.
void Queue(const PlatformMessage& message);
// Wakes the page's loop as a queued message does.
void WakeTheLoop();
// Takes the oldest queued message; false when none is queued.
bool TakeQueued(PlatformMessage& message);
// Forgets every queued message.
void ClearQueue();

// web/BrowserInput.cpp: a game window made (true) or gone (false): no
// messages, nothing held, no lock asked for; the controllers are looked at
// only while a window is made.
void ResetInput(bool forWindow);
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
