// Platform: the game's only door to the operating system (SDL2).
//
// Owns the SDL video subsystem, the game window, its OpenGL context, the
// display-mode switch, the game controllers and the event queue. The game sees plain functions and
// PlatformMessage values; no other module includes SDL.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A platform service the game cannot run without (display, window, OpenGL) failed.
class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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

// Starts the video subsystem, and the game controllers' when it can (without
// them the game plays on keyboard and mouse). Throws PlatformError when no
// display can be opened.
void PlatformStart();
// Stops it again; safe to call when it never started.
void PlatformStop();

// Switches the display to the mode closest to width x height x bits for the
// full-screen game window that CreateGameWindow makes next.
void SwitchDisplayMode(int32_t width, int32_t height, int32_t bits);
// Gives the desktop its own mode back; safe to call when nothing was switched.
void RestoreDisplayMode();
// The two calls above as made so far, "switch 800x600x32" and "restore", so
// tests can check that every way out gives the mode back. With the
// environment variable TOLVARA_DISPLAY_MODE_LOG naming a file, each is also
// appended to that file as it happens, for tests of the real program.
const std::vector<std::string>& DisplayModeCalls();

// Creates the (hidden) game window with an OpenGL-capable double-buffered
// surface of colorBits (16: 5-6-5, 32: 8-8-8-8) and a 16-bit depth buffer.
// Throws PlatformError.
void CreateGameWindow(const std::string& title, int32_t width, int32_t height, bool fullScreen,
                      int32_t colorBits);
// The client size of the game window in drawable pixels.
void GetClientSize(int32_t& width, int32_t& height);
// The OpenGL the game draws with: 2.1 (or OpenGL ES 2.0).
constexpr int kNeededOpenGLMajor = 2;
constexpr int kNeededOpenGLMinor = 1;
// Whether a GL_VERSION string ("2.1 Mesa 22.3.6", "OpenGL ES 2.0 ...") is
// at least that; false for none or an unreadable one.
bool OpenGLVersionEnough(const char* version);
// What the player is told when it is not: the version needed and the one found.
std::string OpenGLTooOldMessage(const char* version);
// Creates an OpenGL 2.1 rendering context and makes it current. Throws
// PlatformError, saying which version the display offers when it offers
// less.
void CreateRenderingContext();
// Makes no context current and deletes the rendering context.
void DeleteRenderingContext();
// Shows the window, brings it to the front, gives it the keyboard, captures
// the mouse (hidden cursor, relative motion) and takes up the game
// controllers plugged in (a PadAdded message each).
void ShowGameWindow();
// Lets the game controllers go, shows the cursor again and destroys the
// window. With the environment variable TOLVARA_REPORT_FRAMES set, first says
// on stderr how many frames the window presented ("tolvara: N frames
// presented"). With its value "each-second", SwapGameBuffers also says it
// about once a second while frames are drawn ("tolvara: N frames presented
// at T ms", T on the monotonic clock); a still picture says nothing.
void DestroyGameWindow();

// Takes at most one pending message; false when there is none.
bool TakeOneMessage(PlatformMessage& message);
// Where TakeOneMessage gets the window's messages from once the platform's own
// (a close signal, a posted quit, the first size) are taken: tests install a
// fake one; nullptr restores the window system's event queue.
using MessageSource = bool (*)(PlatformMessage& message);
void SetMessageSource(MessageSource source);
// Queues a Quit message (the answer to a close request).
void PostQuitMessage();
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
// What ends the program at once: _exit(status) unless tests install their own;
// nullptr restores _exit.
using ImmediateExit = void (*)(int status);
void SetImmediateExit(ImmediateExit exit);
// Sets SIGPIPE to be ignored: a message to a closed pipe (stderr into a program
// that has ended) fails quietly instead of ending the game with the edits.
void IgnoreBrokenPipes();

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t TickCount();
// Presents the back buffer of the game window (nothing when there is no window).
void SwapGameBuffers();

// ---- Clock, waits and the swap interval ------------------------------------

// The clock the main loop paces itself by, and its two ways of waiting.
// Tests install a fake one (SetPlatformClock).
struct PlatformClock {
    int64_t (*now)();                        // nanoseconds on a monotonic clock
    void (*sleepUntil)(int64_t deadline);    // until that time on the same clock
    void (*waitForMessage)(int64_t timeout); // until a message is pending, or timeout ns
};
// The platform's own clock: CLOCK_MONOTONIC and SDL's waits on the desktop
// (platform/Platform.cpp), performance.now() and no waits in the page
// (platform/BrowserPlatform.cpp). The functions below (platform/Clock.cpp)
// go through it unless a test installs another.
extern const PlatformClock kRealClock;
// Installs a replacement clock; nullptr restores the real one (kRealClock).
void SetPlatformClock(const PlatformClock* clock);
// Nanoseconds on the monotonic clock.
int64_t ClockNow();
// Sleeps until the absolute time deadline (ClockNow's clock); returns early
// when a close signal comes.
void SleepUntil(int64_t deadline);
// Blocks until a message is waiting or timeout nanoseconds have passed;
// kNoTimeout: until a message is waiting. A close signal ends the wait.
constexpr int64_t kNoTimeout = -1;
void WaitForMessage(int64_t timeout);

// Asks the current context's buffer swap to wait for the display: adaptive
// (swap interval -1) where the driver has it, else every refresh (1); with
// vsync false, not at all (0). Returns the interval in effect.
int SetSwapInterval(bool vsync);
// The refresh rate of the display the game window is on, in hertz; 0 when
// unknown.
int32_t DisplayRefreshRate();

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

// Shows a modal message box with an OK button. Tests replace the handler.
void ShowMessageBox(const std::string& caption, const std::string& text);
using MessageBoxHandler = void (*)(const std::string& caption, const std::string& text);
// Installs a replacement for ShowMessageBox; nullptr restores the real one.
void SetMessageBoxHandler(MessageBoxHandler handler);
// The platform's own box (SDL's, or a box in the page), which ShowMessageBox
// shows, after saying the same on stderr, when no replacement is installed.
void ShowSystemMessageBox(const std::string& caption, const std::string& text);

// The program icon "MAINICON": kMainIconSize x kMainIconSize RGBA pixels, top row first.
constexpr int kMainIconSize = 32;
const std::vector<uint8_t>& MainIconPixels();
