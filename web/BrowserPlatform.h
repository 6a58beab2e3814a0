// BrowserPlatform: what the page's loop needs of the browser's platform
// backend (web/Browser*.cpp, the web build's platform/Platform.h, a file a
// seam: web/BrowserBackend.h lists them) beyond that header: being woken
// when a message arrives, whether the game controllers want polling, the
// page's buttons' keys and the canvas's size. The desktop build has no such
// calls.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <string>

// Called (from a browser event handler) whenever a message is queued, so a
// loop that stopped asking for animation frames starts again; nullptr: none.
using MessageArrivedHandler = void (*)();
void SetMessageArrivedHandler(MessageArrivedHandler handler);

// Whether a game controller is in use: its sticks and buttons change with no
// event, so an idle loop looks at them now and then.
bool PadsConnected();
// Whether a controller's stick is pushed past the dead zone or a button is
// held: the loop then runs every animation frame.
bool PadsNeedFrames();

// How many frames the canvas has presented since the game window was made.
uint64_t FramesPresented();

// Queues a message as if the browser had sent it: the page's buttons for the
// keys the browser keeps for itself (F5, F12, Ctrl+S) press them this way.
void QueueMessage(const PlatformMessage& message);

// Presses and lets go the key the page's buttons name: a KeyboardEvent.code
// ("F5", "Escape", "Enter") or the key's US label ("S"), with "Ctrl" before
// it for Control held around it ("CtrlS"). False for a name no key has.
bool PressPageKey(const std::string& name);

// Gives the canvas a new drawing size (device pixels) and tells the game, as
// a window's size message does: the page's "Fit the window" follows the
// browser's window this way. Nothing without a game window or for a size
// of 0.
void ResizeGameCanvas(int32_t width, int32_t height);
