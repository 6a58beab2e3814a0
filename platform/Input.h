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

// What the game window's message handler receives, and the fields of
// PlatformMessage each kind fills.
enum class MessageKind {
    Quit,          // the quit request posted by PostQuitMessage
    Size,          // width, height: the client area
    Close,         // the player asked to close the window
    KeyDown,       // virtualKey, scancode
    KeyUp,         // virtualKey, scancode
    MouseMove,     // dx, dy
    MouseDown,     // mouseButton
    MouseUp,       // mouseButton
    Visible,       // shown: the window is shown (false: hidden or minimised)
    Focus,         // focused: the window has the keyboard focus (false: it lost it)
    PadAdded,      // pad: a game controller now in use
    PadRemoved,    // pad: a game controller gone
    PadAxis,       // pad, padAxis, axisPosition
    PadButtonDown, // pad, padButton
    PadButtonUp,   // pad, padButton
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

// A message: its kind and the fields that kind fills (the others stay 0).
// The makers below give each kind its fields; a brace list of numbers does
// not compile, so no field is filled by its place.
struct PlatformMessage {
    MessageKind kind = MessageKind::Other;
    int32_t width = 0, height = 0; // Size: the client area, in drawable pixels
    int32_t virtualKey = 0;        // KeyDown, KeyUp: the virtual-key code, -1 when none
    int32_t scancode = 0;          // KeyDown, KeyUp: the key's position
    int32_t dx = 0, dy = 0;        // MouseMove: relative motion in pixels
    int32_t mouseButton = 0;       // MouseDown, MouseUp: kMouseButtonLeft, ...
    bool shown = false;            // Visible
    bool focused = false;          // Focus
    int32_t pad = 0;               // the Pad kinds: the controller's id
    int32_t padAxis = 0;           // PadAxis: a PadAxis
    int32_t axisPosition = 0;      // PadAxis: -32768..32767
    int32_t padButton = 0;         // PadButtonDown, PadButtonUp: a PadButton

    PlatformMessage() = default;
    explicit PlatformMessage(MessageKind messageKind) : kind(messageKind) {}
};

inline PlatformMessage SizeMessage(int32_t width, int32_t height) {
    PlatformMessage message(MessageKind::Size);
    message.width = width;
    message.height = height;
    return message;
}

// kind: KeyDown or KeyUp.
inline PlatformMessage KeyMessage(MessageKind kind, int32_t virtualKey, int32_t scancode) {
    PlatformMessage message(kind);
    message.virtualKey = virtualKey;
    message.scancode = scancode;
    return message;
}

inline PlatformMessage MouseMoveMessage(int32_t dx, int32_t dy) {
    PlatformMessage message(MessageKind::MouseMove);
    message.dx = dx;
    message.dy = dy;
    return message;
}

// kind: MouseDown or MouseUp.
inline PlatformMessage MouseButtonMessage(MessageKind kind, int32_t button) {
    PlatformMessage message(kind);
    message.mouseButton = button;
    return message;
}

inline PlatformMessage VisibleMessage(bool shown) {
    PlatformMessage message(MessageKind::Visible);
    message.shown = shown;
    return message;
}

inline PlatformMessage FocusMessage(bool focused) {
    PlatformMessage message(MessageKind::Focus);
    message.focused = focused;
    return message;
}

// kind: PadAdded or PadRemoved.
inline PlatformMessage PadMessage(MessageKind kind, int32_t pad) {
    PlatformMessage message(kind);
    message.pad = pad;
    return message;
}

inline PlatformMessage PadAxisMessage(int32_t pad, int32_t axis, int32_t position) {
    PlatformMessage message(MessageKind::PadAxis);
    message.pad = pad;
    message.padAxis = axis;
    message.axisPosition = position;
    return message;
}

// kind: PadButtonDown or PadButtonUp.
inline PlatformMessage PadButtonMessage(MessageKind kind, int32_t pad, int32_t button) {
    PlatformMessage message(kind);
    message.pad = pad;
    message.padButton = button;
    return message;
}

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
