// Window: the game window and its drawing surface, one of the seams of the
// platform contract (platform/Platform.h). A backend (desktop/SdlWindow,
// web/BrowserWindow, platform/null/NullWindow) gives:
//   PlatformStart, PlatformStop                 the window system, up and down
//   SwitchDisplayMode, RestoreDisplayMode       the full-screen display mode
//   CreateGameWindow, GetClientSize             the window and its drawable size
//   CreateRenderingContext, DeleteRenderingContext   the OpenGL context
//   ShowGameWindow, DestroyGameWindow           shown with the input captured; gone
//   SwapGameBuffers, SetSwapInterval            presenting, and waiting for the display
//   DisplayRefreshRate                          the display's refresh rate
// and throws PlatformError where the game cannot run.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A platform service the game cannot run without (display, window, OpenGL) failed.
class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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
// Creates the (hidden) game window with an OpenGL-capable double-buffered
// surface of colorBits (16: 5-6-5, 32: 8-8-8-8) and a 16-bit depth buffer.
// Throws PlatformError.
void CreateGameWindow(const std::string& title, int32_t width, int32_t height, bool fullScreen,
                      int32_t colorBits);
// The client size of the game window in drawable pixels.
void GetClientSize(int32_t& width, int32_t& height);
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
// at T ms", T on the monotonic clock); a still picture says nothing. With any
// value, the window's first swap says "tolvara: first frame presented at T ms"
// (T on the monotonic clock, to the microsecond).
void DestroyGameWindow();

// Presents the back buffer of the game window (nothing when there is no window).
void SwapGameBuffers();

// Asks the current context's buffer swap to wait for the display: adaptive
// (swap interval -1) where the driver has it, else every refresh (1); with
// vsync false, not at all (0). Returns the interval in effect.
int SetSwapInterval(bool vsync);
// The refresh rate of the display the game window is on, in hertz; 0 when
// unknown.
int32_t DisplayRefreshRate();
