// SdlWindow: the window seam of the desktop's platform backend
// (platform/Window.h) on SDL2, with X11 for the mode switch's sync.
//
// Owns the SDL video and game-controller subsystems, the one game window, its
// OpenGL context, the requested full-screen mode and the count of frames
// presented. The other seams' files share the window through
// desktop/SdlBackend.h.
#include "platform/OpenGLVersion.h"
#include "platform/StartupSteps.h"
#include "platform/Window.h"

#include "desktop/DisplayModeWatcher.h"
#include "desktop/GlDriverPreload.h"
#include "desktop/MainIcon.h"
#include "desktop/SdlBackend.h"
#include "desktop/VideoEnvironment.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace SdlBackend;

SDL_Window* SdlBackend::gameWindow = nullptr;
SDL_GLContext SdlBackend::renderingContext = nullptr;
static bool videoStarted = false;

struct RequestedMode {
    bool wanted = false;
    int width = 0, height = 0, bits = 0;
};
static RequestedMode requestedMode;
// A full-screen window made at the size the screen already has enters SDL's
// full screen after its first frame is presented (EnterFullScreenLate).
static bool fullScreenAfterFirstFrame = false;

// ---- Video subsystem -------------------------------------------------------

// The bus address SDL's start was given goes back once SDL has started and no
// other thread of the program's reads the environment.
static void TakeBackBusAddressWhenAlone() {
    if (!LoadingGlDriver())
        TakeBackBusAddress();
}

void PlatformStart() {
    if (videoStarted)
        return;
    SetVideoEnvironment();
    // We answer SIGINT and SIGTERM ourselves (CatchCloseSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The setup dialog draws on X11, so the game window goes to the same X
    // display (XWayland on a Wayland desktop). SDL_VIDEODRIVER still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const int videoStatus = SDL_Init(SDL_INIT_VIDEO);
    TakeBackBusAddressWhenAlone();
    if (videoStatus != 0) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            throw PlatformError("no X display to open: DISPLAY is not set. Tolvara needs an "
                                "X11 desktop (or XWayland).");
        throw PlatformError(std::string("cannot open the X display \"") + display +
                            "\": " + SDL_GetError());
    }
    videoStarted = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "tolvara: no game controllers: %s; keyboard and mouse still play\n",
                     SDL_GetError());
}

void PlatformStop() {
    FinishLoadingGlDriver(); // a start that made no context
    TakeBackBusAddress();
    if (!videoStarted)
        return;
    SDL_Quit();
    videoStarted = false;
}

// ---- Display mode ----------------------------------------------------------

void SwitchDisplayMode(int32_t width, int32_t height, int32_t bits) {
    RecordDisplayModeCall("switch " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                          std::to_string(bits));
    // Whatever ends the game from here on, the watcher gives the desktop
    // its mode back; without one the game plays on.
    StartDisplayModeWatcher();
    // SDL switches the mode when the full-screen window appears and gives the
    // desktop its mode back when that window leaves full screen or goes away.
    requestedMode = RequestedMode{true, width, height, bits};
}

void RestoreDisplayMode() {
    RecordDisplayModeCall("restore");
    if (gameWindow != nullptr && requestedMode.wanted)
        SDL_SetWindowFullscreen(gameWindow, 0);
    requestedMode.wanted = false;
    fullScreenAfterFirstFrame = false;
    StopDisplayModeWatcher(); // it finds the desktop's mode set and exits
}

// The display mode nearest the requested one. A display that cannot take the
// requested size (Xvfb, for one) gives its nearest mode, or else its desktop
// mode; the game then fills that.
static SDL_DisplayMode ChooseFullScreenMode() {
    SDL_DisplayMode want{};
    want.w = requestedMode.width;
    want.h = requestedMode.height;
    want.format = requestedMode.bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_DisplayMode chosen{};
    if (SDL_GetClosestDisplayMode(0, &want, &chosen) == nullptr &&
        SDL_GetDesktopDisplayMode(0, &chosen) != 0)
        return want;
    if (chosen.w != want.w || chosen.h != want.h)
        std::fprintf(stderr, "tolvara: the display has no %dx%d mode, full screen at %dx%d\n",
                     want.w, want.h, chosen.w, chosen.h);
    return chosen;
}

// Whether the screen has the chosen mode already, so that going full screen
// switches nothing.
static bool ScreenHasMode(const SDL_DisplayMode& mode) {
    SDL_DisplayMode current{};
    return SDL_GetCurrentDisplayMode(0, &current) == 0 && current.w == mode.w &&
           current.h == mode.h && current.format == mode.format &&
           current.refresh_rate == mode.refresh_rate;
}

// The X11 state a full-screen window asks its window manager for, set before
// the window is mapped: a window manager then shows it full screen at once.
static void AskForFullScreenAtMap(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&fullScreen), 1);
}

static uint64_t framesPresented = 0;

// SDL's full screen, entered once the first frame is on the screen. SDL's X11
// request waits up to 100 ms for a window manager to move the mapped window,
// which one that already shows it full screen (or none at all) never does:
// made at the screen's size and shown as full screen, the window looks the
// same before and after, and that wait no longer holds back the first frame.
void SdlBackend::EnterFullScreenLate() {
    if (!fullScreenAfterFirstFrame || framesPresented == 0)
        return;
    fullScreenAfterFirstFrame = false;
    if (gameWindow != nullptr && requestedMode.wanted)
        SDL_SetWindowFullscreen(gameWindow, SDL_WINDOW_FULLSCREEN);
}

// ---- Game window and rendering context -------------------------------------

static void StartFrameReports();

static void SetSurfaceAttributes(int32_t colorBits, bool exact) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (!exact)
        return; // whatever the display offers
    if (colorBits == 16) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    }
}

static void SetWindowIcon(SDL_Window* window) {
    const std::vector<uint8_t>& pixels = MainIconPixels();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(pixels.data()), kMainIconSize, kMainIconSize, 32, kMainIconSize * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void CreateGameWindow(const std::string& title, int32_t width, int32_t height, bool fullScreen,
                      int32_t colorBits) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_DisplayMode mode{};
    bool switchMode = fullScreen && requestedMode.wanted;
    fullScreenAfterFirstFrame = false;
    if (switchMode) {
        mode = ChooseFullScreenMode();
        // Made at the mode's size: with no window manager to stretch it, the
        // window keeps the size it was made with, and SDL believes the mode's.
        width = mode.w;
        height = mode.h;
        fullScreenAfterFirstFrame = ScreenHasMode(mode);
    }
    if (fullScreenAfterFirstFrame)
        flags |= SDL_WINDOW_BORDERLESS; // full screen from its first frame on
    else if (fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    else
        flags |= SDL_WINDOW_RESIZABLE;
    // Ask for the chosen colour depth first; a display that has no such
    // surface still gets a game in the depth it has.
    SetSurfaceAttributes(colorBits, true);
    gameWindow = SDL_CreateWindow(title.c_str(), 0, 0, width, height, flags);
    if (gameWindow == nullptr) {
        std::fprintf(stderr, "tolvara: no %d-bit OpenGL surface (%s), trying the default\n",
                     static_cast<int>(colorBits), SDL_GetError());
        SetSurfaceAttributes(colorBits, false);
        gameWindow = SDL_CreateWindow(title.c_str(), 0, 0, width, height, flags);
    }
    if (gameWindow == nullptr)
        throw PlatformError(std::string("Cannot create the OpenGL game window: ") + SDL_GetError());
    SetWindowIcon(gameWindow);
    StartFrameReports();
    if (switchMode)
        SDL_SetWindowDisplayMode(gameWindow, &mode);
    if (fullScreenAfterFirstFrame)
        AskForFullScreenAtMap(gameWindow);
}

void GetClientSize(int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (gameWindow != nullptr)
        SDL_GL_GetDrawableSize(gameWindow, &w, &h);
    width = w;
    height = h;
}

// The version string of the current context.
static const char* CurrentOpenGLVersion() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlVersion = 0x1F02; // GL_VERSION
    return getString == nullptr ? nullptr : reinterpret_cast<const char*>(getString(kGlVersion));
}

void CreateRenderingContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kNeededOpenGLMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kNeededOpenGLMinor);
    renderingContext = SDL_GL_CreateContext(gameWindow);
    if (renderingContext == nullptr) {
        // No such context: one of whatever version the display has says which.
        const std::string reason = SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GLContext any = SDL_GL_CreateContext(gameWindow);
        if (any == nullptr)
            throw PlatformError("Cannot create an OpenGL context: " + reason);
        SDL_GL_MakeCurrent(gameWindow, any);
        const char* version = CurrentOpenGLVersion();
        std::string message = OpenGLVersionEnough(version)
                                  ? "Cannot create an OpenGL " +
                                        std::to_string(kNeededOpenGLMajor) + "." +
                                        std::to_string(kNeededOpenGLMinor) + " context: " + reason
                                  : OpenGLTooOldMessage(version);
        SDL_GL_MakeCurrent(gameWindow, nullptr);
        SDL_GL_DeleteContext(any);
        throw PlatformError(message);
    }
    SDL_GL_MakeCurrent(gameWindow, renderingContext);
    FinishLoadingGlDriver();
    TakeBackBusAddress();
    const char* version = CurrentOpenGLVersion();
    if (!OpenGLVersionEnough(version)) {
        const std::string message = OpenGLTooOldMessage(version);
        DeleteRenderingContext();
        throw PlatformError(message);
    }
}

void DeleteRenderingContext() {
    if (renderingContext == nullptr)
        return;
    SDL_GL_MakeCurrent(gameWindow, nullptr);
    SDL_GL_DeleteContext(renderingContext);
    renderingContext = nullptr;
}

void ShowGameWindow() {
    SDL_ShowWindow(gameWindow);
    SDL_RaiseWindow(gameWindow);
    SDL_SetWindowInputFocus(gameWindow);
    CaptureMouse();
    // The shown window's size, as the first message the game handles.
    PlatformMessage size = SizeMessage(0, 0);
    GetClientSize(size.width, size.height);
    ownMessages.push_back(size);
    if (requestedMode.wanted && fullScreenAfterFirstFrame) {
        // The screen has the game's mode already.
        TellWatcherTheGameModeIsSet();
    } else if (requestedMode.wanted &&
               (SDL_GetWindowFlags(gameWindow) & SDL_WINDOW_FULLSCREEN) != 0) {
        // The mode is switched once the server has taken SDL's requests.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(gameWindow, &info) && info.subsystem == SDL_SYSWM_X11)
            XSync(info.info.x11.display, False);
        TellWatcherTheGameModeIsSet();
    }
    QueuePadsPluggedIn();
}

// Frames presented in the game window's life, told on stderr when it goes if
// TOLVARA_REPORT_FRAMES is set (tools/soak reads it); with the value
// "each-second", also about once a second while frames are drawn, with the
// monotonic clock's time, so a script can take a rate over any stretch.
static int64_t nextFrameReport = 0; // nanoseconds; 0: no reports while running

static bool firstFrameReport = false;

static void StartFrameReports() {
    const char* wanted = std::getenv("TOLVARA_REPORT_FRAMES");
    nextFrameReport = wanted != nullptr && std::string(wanted) == "each-second" ? 1 : 0;
    firstFrameReport = wanted != nullptr && *wanted != '\0';
}

// The first frame's swap, on the monotonic clock to the microsecond, for a
// script that times start-up from exec.
static void ReportFirstFrame() {
    if (!firstFrameReport)
        return;
    firstFrameReport = false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "tolvara: first frame presented at %lld.%03ld ms\n",
                 static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                 (now.tv_nsec / 1000) % 1000);
}

static void ReportFramesWhileRunning() {
    if (nextFrameReport == 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (nanoseconds < nextFrameReport)
        return;
    std::fprintf(stderr, "tolvara: %llu frames presented at %lld ms\n",
                 static_cast<unsigned long long>(framesPresented),
                 static_cast<long long>(nanoseconds / 1000000));
    nextFrameReport = nanoseconds + 1000000000;
}

static void ReportFramesPresented() {
    const char* wanted = std::getenv("TOLVARA_REPORT_FRAMES");
    if (wanted != nullptr && *wanted != '\0')
        std::fprintf(stderr, "tolvara: %llu frames presented\n",
                     static_cast<unsigned long long>(framesPresented));
    framesPresented = 0;
}

void DestroyGameWindow() {
    if (gameWindow != nullptr)
        ReportFramesPresented();
    LetGoAllPads();
    ReleaseMouse();
    if (gameWindow != nullptr)
        SDL_DestroyWindow(gameWindow);
    gameWindow = nullptr;
    fullScreenAfterFirstFrame = false;
    ownMessages.clear();
}

void SwapGameBuffers() {
    if (gameWindow == nullptr)
        return;
    SDL_GL_SwapWindow(gameWindow);
    ++framesPresented;
    if (framesPresented == 1)
        ReportFirstFrame();
    ReportFramesWhileRunning();
}

// ---- The swap interval and the refresh rate ------------------------------

int SetSwapInterval(bool vsync) {
    if (renderingContext == nullptr)
        return 0;
    if (!vsync)
        SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    return SDL_GL_GetSwapInterval();
}

int32_t DisplayRefreshRate() {
    if (gameWindow == nullptr)
        return 0;
    const int display = SDL_GetWindowDisplayIndex(gameWindow);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}
