// Input: the messages of the game window, one of the seams of the platform
// contract (platform/Platform.h). A backend gives:
//   TakeOneMessage, PostQuitMessage    the window's messages, one at a time
//   VirtualKeyFromKeycode, KeyName     key codes, and what a key prints
//   AddControllerMappings              the game controllers' mappings
// as PlatformMessage values: keys by virtual-key code and scancode
// (platform/KeyCodes.h), the mouse's relative motion and buttons, the
// controllers' sticks and buttons, the window's size, visibility and focus.
#pragma once

#include <cstdint>
#include <string>

// What the game window's message handler receives.
enum class MessageKind {
    Quit,          // the quit request posted by PostQuitMessage
    Size,          // a = client width, b = client height (drawable pixels)
    Close,         // the player asked to close the window
    KeyDown,       // a = virtual-key code, or -1 when the key has none; b = scancode
    KeyUp,         // a = virtual-key code, or -1 when the key has none; b = scancode
    MouseMove,     // a = dx, b = dy: relative motion in pixels
    MouseDown,     // a = button (kMouseButtonLeft, ...)
    MouseUp,       // a = button
    Visible,       // a = 1: the window is shown; a = 0: it is hidden or minimised
    Focus,         // a = 1: the window has the keyboard focus; a = 0: it lost it
    PadAdded,      // a = id of a game controller now in use
    PadRemoved,    // a = id of a game controller gone
    PadAxis,       // a = controller id, b = PadAxis, c = position -32768..32767
    PadButtonDown, // a = controller id, b = PadButton
    PadButtonUp,   // a = controller id, b = PadButton
    Other,         // anything else; ignored by the game
};

// A scancode is the USB HID usage code of a key (SDL uses the same numbers):
// it names the key's position, whatever the keyboard layout prints on it. 0
// is no key.

// A game controller's sticks and triggers, as PadAxis messages number them.
// A stick pushed right or down gives a positive position.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// A game controller's buttons (by place, in the layout of an Xbox controller).
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick, // clicking the left stick
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count,
};

struct PlatformMessage {
    MessageKind kind;
    int32_t a;
    int32_t b;
    int32_t c = 0;
};

// The mouse buttons of MouseDown and MouseUp.
constexpr int32_t kMouseButtonLeft = 1;
constexpr int32_t kMouseButtonMiddle = 2;
constexpr int32_t kMouseButtonRight = 3;

// Takes at most one pending message; false when there is none.
bool TakeOneMessage(PlatformMessage& message);
// Queues a Quit message (the answer to a close request).
void PostQuitMessage();
// The virtual-key code of an SDL key code, or -1 when the key has none.
int VirtualKeyFromKeycode(int32_t sdlKeycode);

// What the current keyboard layout prints on the key at a scancode ("Z" for
// the key left of E on a French keyboard), or an empty text when the layout
// is not known (no display open) or names no such key.
std::string KeyName(int scancode);

// Adds game controller mappings, one a line, in the format of SDL's
// gamecontrollerdb.txt: this platform's lines are kept, and each is given to
// SDL only for a controller plugged in that it may fit, now or later (SDL's
// cost grows with the square of the mappings it holds). Returns what was
// wrong, or an empty text.
std::string AddControllerMappings(const std::string& text);
