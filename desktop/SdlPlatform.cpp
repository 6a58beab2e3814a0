// SdlPlatform: the desktop's backend of the platform contract (platform/Platform.h), on SDL2.
//
// Owns the SDL video and game-controller subsystems, the one game window, its
// OpenGL context, the requested full-screen mode, the open game controllers
// and a small queue of messages the platform makes
// itself (quit requests, the first size). Everything else comes from SDL's
// event queue, one event per call of TakeOneMessage.
#include "platform/Platform.h"

#include "desktop/ControllerMappingLines.h"
#include "desktop/DisplayModeWatcher.h"
#include "desktop/MainIcon.h"
#include "platform/KeyCodes.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

static SDL_Window* gameWindow = nullptr;
static SDL_GLContext renderingContext = nullptr;
static bool videoStarted = false;
static std::deque<PlatformMessage> ownMessages;
static volatile std::sig_atomic_t closeSignalled = 0;

struct RequestedMode {
    bool wanted = false;
    int width = 0, height = 0, bits = 0;
};
static RequestedMode requestedMode;

// The relative-mouse watch. Relative mode on X11 reads raw device motion,
// which some X servers never send although the pointer moves. While watching,
// the X server's own pointer-motion events come through as well; when enough
// of them arrive before any relative motion, we switch to warping the pointer
// back to the window centre instead.
struct MouseWatch {
    bool active = false;
    int pointerMotions = 0; // X pointer motions seen without relative motion
};
static MouseWatch mouseWatch;
static constexpr int kMotionsBeforeWarp = 10;
static constexpr int kXIMotion = 6; // XI_Motion of the XInput 2 protocol

// ---- Video subsystem -------------------------------------------------------

void PlatformStart() {
    if (videoStarted)
        return;
    // The X11 window class of the game window.
    setenv("SDL_VIDEO_X11_WMCLASS", "OpenGL", 1);
    // We answer SIGINT and SIGTERM ourselves (CatchCloseSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The setup dialog draws on X11, so the game window goes to the same X
    // display (XWayland on a Wayland desktop). SDL_VIDEODRIVER still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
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
    if (!videoStarted)
        return;
    SDL_Quit();
    videoStarted = false;
}

// ---- Display mode ----------------------------------------------------------

static std::vector<std::string> displayModeCalls;

static void RecordDisplayModeCall(const std::string& call) {
    displayModeCalls.push_back(call);
    const char* log = std::getenv("TOLVARA_DISPLAY_MODE_LOG");
    if (log == nullptr || *log == '\0')
        return;
    // Never through a link, and never waiting: a FIFO with no reader (or a full one) loses the
    // line instead of holding the game.
    const int fd =
        open(log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string line = call + "\n";
    ssize_t written;
    do
        written = write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    close(fd);
}

const std::vector<std::string>& DisplayModeCalls() {
    return displayModeCalls;
}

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

// ---- Game controllers ------------------------------------------------------

static_assert(static_cast<int>(PadAxis::Count) == SDL_CONTROLLER_AXIS_MAX &&
                  static_cast<int>(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
              "PadAxis numbers the axes as SDL does");
static_assert(static_cast<int>(PadButton::Count) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 &&
                  static_cast<int>(PadButton::Back) == SDL_CONTROLLER_BUTTON_BACK &&
                  static_cast<int>(PadButton::LeftShoulder) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
              "PadButton numbers the buttons as SDL does");

// Opens the game controller at a device index unless it is open already.
// True, with its id, when it was taken up now.
static bool TakeUpPad(int deviceIndex, int32_t& id) {
    if (!SDL_IsGameController(deviceIndex))
        return false; // a joystick with no mapping: SDL cannot say which stick is which
    id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || SDL_GameControllerFromInstanceID(id) != nullptr)
        return false;
    if (SDL_GameControllerOpen(deviceIndex) == nullptr) {
        const char* name = SDL_GameControllerNameForIndex(deviceIndex);
        std::fprintf(stderr, "tolvara: cannot use the game controller \"%s\": %s\n",
                     name != nullptr ? name : "?", SDL_GetError());
        return false;
    }
    return true;
}

// What a controller just taken up already holds (a stick pushed, a button
// down), as messages after its PadAdded: the game knows it at once, not only
// when it next changes.
static void QueuePadState(int32_t id) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
    if (pad == nullptr)
        return;
    for (int axis = 0; axis < static_cast<int>(PadAxis::Count); ++axis) {
        Sint16 value = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
        if (value != 0)
            ownMessages.push_back(PlatformMessage{MessageKind::PadAxis, id, axis, value});
    }
    for (int button = 0; button < static_cast<int>(PadButton::Count); ++button)
        if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0)
            ownMessages.push_back(PlatformMessage{MessageKind::PadButtonDown, id, button});
}

static void LetGoPad(int32_t id) {
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id))
        SDL_GameControllerClose(pad);
}

static void LetGoAllPads() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        LetGoPad(SDL_JoystickGetDeviceInstanceID(i));
}

// The player's mappings for this platform; each is given to SDL only once a
// controller it may fit is plugged in.
static std::vector<std::string> playerMappings;

// Gives SDL the player's mappings that may fit the joystick at a device index.
// True when one was added.
static bool AddMappingsFor(int deviceIndex) {
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
    bool added = false;
    for (const std::string& line : playerMappings)
        if (MappingMayFitController(line, guid) && SDL_GameControllerAddMapping(line.c_str()) >= 0)
            added = true;
    return added;
}

std::string AddControllerMappings(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        return "the game controllers are not started";
    playerMappings = PlatformMappingLines(text, SDL_GetPlatform());
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        AddMappingsFor(i);
    return std::string();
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
    if (switchMode) {
        mode = ChooseFullScreenMode();
        // Made at the mode's size: with no window manager to stretch it, the
        // window keeps the size it was made with, and SDL believes the mode's.
        width = mode.w;
        height = mode.h;
    }
    if (fullScreen)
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

static void StopMouseWatch() {
    if (mouseWatch.active)
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    mouseWatch = MouseWatch{};
}

static void CaptureMouse() {
    StopMouseWatch();
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
        SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
        SDL_SetRelativeMouseMode(SDL_TRUE);
        return;
    }
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0)
        return; // only X11 is known to drop relative motion
    mouseWatch.active = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void ShowGameWindow() {
    SDL_ShowWindow(gameWindow);
    SDL_RaiseWindow(gameWindow);
    SDL_SetWindowInputFocus(gameWindow);
    CaptureMouse();
    // The shown window's size, as the first message the game handles.
    PlatformMessage size{MessageKind::Size, 0, 0};
    GetClientSize(size.a, size.b);
    ownMessages.push_back(size);
    if (requestedMode.wanted && (SDL_GetWindowFlags(gameWindow) & SDL_WINDOW_FULLSCREEN) != 0) {
        // The mode is switched once the server has taken SDL's requests.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(gameWindow, &info) && info.subsystem == SDL_SYSWM_X11)
            XSync(info.info.x11.display, False);
        TellWatcherTheGameModeIsSet();
    }
    // The controllers plugged in before the game began.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        int32_t id = 0;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (TakeUpPad(i, id)) {
                ownMessages.push_back(PlatformMessage{MessageKind::PadAdded, id, 0});
                QueuePadState(id);
            }
    }
}

// Frames presented in the game window's life, told on stderr when it goes if
// TOLVARA_REPORT_FRAMES is set (tools/soak reads it); with the value
// "each-second", also about once a second while frames are drawn, with the
// monotonic clock's time, so a script can take a rate over any stretch.
static uint64_t framesPresented = 0;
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
    StopMouseWatch();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    if (gameWindow != nullptr)
        SDL_DestroyWindow(gameWindow);
    gameWindow = nullptr;
    ownMessages.clear();
}

// ---- Messages --------------------------------------------------------------

int VirtualKeyFromKeycode(int32_t keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return '0' + (keycode - SDLK_0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return kVkF1 + (keycode - SDLK_F1);
    switch (keycode) {
    case SDLK_BACKSPACE:
        return kVkBackspace;
    case SDLK_TAB:
        return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return kVkEnter;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT:
        return kVkAlt;
    case SDLK_ESCAPE:
        return kVkEscape;
    case SDLK_SPACE:
        return kVkSpace;
    case SDLK_LEFT:
        return kVkLeft;
    case SDLK_UP:
        return kVkUp;
    case SDLK_RIGHT:
        return kVkRight;
    case SDLK_DOWN:
        return kVkDown;
    case SDLK_DELETE:
        return kVkDelete;
    default:
        return -1;
    }
}

std::string KeyName(int scancode) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || scancode <= SDL_SCANCODE_UNKNOWN ||
        scancode >= SDL_NUM_SCANCODES)
        return std::string();
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    if (key == SDLK_UNKNOWN)
        return std::string();
    return SDL_GetKeyName(key);
}

// Relative mode has stayed silent while the pointer moved: warp instead.
static void SwitchToWarpedMouse() {
    std::fprintf(stderr, "tolvara: no relative mouse motion here, warping the pointer instead\n");
    StopMouseWatch();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
    SDL_SetRelativeMouseMode(SDL_TRUE);
}

// Counts the X server's pointer motions while the watch is on.
static void WatchPointerMotion(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!mouseWatch.active || msg == nullptr || msg->subsystem != SDL_SYSWM_X11)
        return;
    // The pointer motion arrives as a core event, or as an XInput 2 event when
    // SDL has asked the window for those.
    const XEvent& event = msg->msg.x11.event;
    bool pointerMoved = event.type == MotionNotify ||
                        (event.type == GenericEvent && event.xcookie.evtype == kXIMotion);
    if (!pointerMoved)
        return;
    if (++mouseWatch.pointerMotions >= kMotionsBeforeWarp)
        SwitchToWarpedMouse();
#else
    (void)msg;
#endif
}

static PlatformMessage Translate(const SDL_Event& event) {
    PlatformMessage message{MessageKind::Other, 0, 0};
    switch (event.type) {
    case SDL_QUIT:
        message.kind = MessageKind::Close;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            message.kind = MessageKind::Close;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            message.kind = MessageKind::Size;
            GetClientSize(message.a, message.b);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            message = PlatformMessage{MessageKind::Visible, 1, 0};
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            message = PlatformMessage{MessageKind::Visible, 0, 0};
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message = PlatformMessage{MessageKind::Focus, 1, 0};
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message = PlatformMessage{MessageKind::Focus, 0, 0};
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = VirtualKeyFromKeycode(event.key.keysym.sym);
        int scancode = event.key.keysym.scancode;
        if (code >= 0 || scancode != SDL_SCANCODE_UNKNOWN) {
            message.kind = event.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
            message.a = code;
            message.b = scancode;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        message.kind = MessageKind::MouseMove;
        message.a = event.motion.xrel;
        message.b = event.motion.yrel;
        if (message.a != 0 || message.b != 0)
            StopMouseWatch(); // relative mode works here
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = 0;
        if (event.button.button == SDL_BUTTON_LEFT)
            button = kMouseButtonLeft;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            button = kMouseButtonMiddle;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            button = kMouseButtonRight;
        if (button != 0) {
            message.kind =
                event.type == SDL_MOUSEBUTTONDOWN ? MessageKind::MouseDown : MessageKind::MouseUp;
            message.a = button;
        }
        break;
    }
    case SDL_JOYDEVICEADDED:
        // SDL has judged it before this: with a mapping of the player's it is
        // a controller now.
        if (!AddMappingsFor(event.jdevice.which))
            break;
        [[fallthrough]];
    case SDL_CONTROLLERDEVICEADDED:
        if (TakeUpPad(event.cdevice.which, message.a)) {
            message.kind = MessageKind::PadAdded;
            QueuePadState(message.a);
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        LetGoPad(event.cdevice.which);
        message.kind = MessageKind::PadRemoved;
        message.a = event.cdevice.which;
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis < static_cast<int>(PadAxis::Count)) {
            message.kind = MessageKind::PadAxis;
            message.a = event.caxis.which;
            message.b = event.caxis.axis;
            message.c = event.caxis.value;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (event.cbutton.button < static_cast<int>(PadButton::Count)) {
            message.kind = event.type == SDL_CONTROLLERBUTTONDOWN ? MessageKind::PadButtonDown
                                                                  : MessageKind::PadButtonUp;
            message.a = event.cbutton.which;
            message.b = event.cbutton.button;
        }
        break;
    default:
        break;
    }
    return message;
}

static MessageSource messageSource = nullptr;

void SetMessageSource(MessageSource source) {
    messageSource = source;
}

bool TakeOneMessage(PlatformMessage& message) {
    if (closeSignalled) {
        closeSignalled = 0;
        message = PlatformMessage{MessageKind::Close, 0, 0};
        return true;
    }
    if (!ownMessages.empty()) {
        message = ownMessages.front();
        ownMessages.pop_front();
        return true;
    }
    if (messageSource != nullptr)
        return messageSource(message);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The watch's own events are no message of the game's.
        if (event.type == SDL_SYSWMEVENT) {
            WatchPointerMotion(event.syswm.msg);
            continue;
        }
        // A held key's auto-repeat tells the key table nothing new; taken
        // one per frame, the repeats would queue up and delay the key's
        // release by as many frames.
        if (event.type == SDL_KEYDOWN && event.key.repeat != 0)
            continue;
        message = Translate(event);
        return true;
    }
    return false;
}

void PostQuitMessage() {
    ownMessages.push_back(PlatformMessage{MessageKind::Quit, 0, 0});
}

// ---- Ending at once ---------------------------------------------------------

// A second close signal, a hang-up or a lost display end the program at once.
// The signal handler only wakes the ender thread through a pipe; that thread
// runs the work before the end (keeping the edits) in an ordinary thread's
// context, where memory and files may be used. The game's thread holds
// gameAtWork except while it waits for its next frame, so the ender meets the
// edits between two changes; a game that does not come to its wait (stuck in
// a message box, say) is not waited for long.
static void ExitAtOnce(int status) {
    _exit(status);
}

static volatile ImmediateExit immediateExit = ExitAtOnce;
static WorkBeforeEnding workBeforeEnding = nullptr;
static std::timed_mutex gameAtWork;
static bool gameHoldsWork = false;
static std::thread ender;
static int enderPipe[2] = {-1, -1};
static constexpr int kStopEnder = 0; // written instead of a signal: the ender goes
static constexpr int kWakeGame = -2; // a first close signal: the game's wait ends
static constexpr auto kLongestWaitForTheGame = std::chrono::milliseconds(500);

void SetImmediateExit(ImmediateExit exit) {
    immediateExit = exit != nullptr ? exit : ExitAtOnce;
}

void SetWorkBeforeEndingAtOnce(WorkBeforeEnding work) {
    workBeforeEnding = work;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

// The message-box processes SDL forks for its boxes: every child of this
// process but the display-mode watcher (which must outlive the game).
static void EndMessageBoxes() {
    const pid_t self = getpid();
    const pid_t watcher = DisplayModeWatcherProcess();
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return;
    while (dirent* entry = readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == watcher)
            continue;
        const std::string statPath = std::string("/proc/") + entry->d_name + "/stat";
        FILE* stat = std::fopen(statPath.c_str(), "re");
        if (stat == nullptr)
            continue;
        char line[512] = {};
        const size_t got = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        // "PID (NAME) STATE PPID ...": the name may hold anything, so after its last ')'.
        const char* close = std::strrchr(line, ')');
        int parent = 0;
        char state = 0;
        if (got > 0 && close != nullptr && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 &&
            parent == self)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(processes);
}

// Everything before the end, then the end itself. On the ender thread, the
// game's thread is given a moment to come to its wait first.
static void EndAtOnce(int status, bool onGameThread) {
    std::unique_lock<std::timed_mutex> turn(gameAtWork, std::defer_lock);
    if (!onGameThread) {
        const bool gameWaits = turn.try_lock_for(kLongestWaitForTheGame);
        (void)gameWaits; // the edits are kept either way: better a try than a loss
    }
    if (workBeforeEnding != nullptr)
        workBeforeEnding();
    EndMessageBoxes();
    AskWatcherToRestoreNow();
    immediateExit(status);
}

static void RunEnder(int fd) {
    for (;;) {
        int signal = kStopEnder;
        const ssize_t got = read(fd, &signal, sizeof signal);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != sizeof signal || signal == kStopEnder)
            return;
        if (signal == kWakeGame) {
            // The game may be blocked on messages with no timeout; an event
            // of no meaning to it ends the wait, so the close acts at once.
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
            continue;
        }
        if (signal == SIGHUP)
            std::fprintf(stderr, "tolvara: hang-up: the game ends now\n");
        else
            std::fprintf(stderr, "tolvara: a second close signal: the game ends now\n");
        EndAtOnce(128 + signal, false);
    }
}

static void WakeEnder(int signal) {
    const int fd = enderPipe[1];
    if (fd < 0) {
        // No ender thread: end here, with what is safe in a signal handler.
        AskWatcherToRestoreNow();
        immediateExit(128 + signal);
        return;
    }
    const int saved = errno;
    ssize_t written = write(fd, &signal, sizeof signal);
    (void)written;
    errno = saved;
}

static void OnCloseSignal(int signal) {
    // The first is still waiting to be taken: the game does not answer.
    if (signal == SIGHUP || closeSignalled) {
        closeSignalled = 0;
        WakeEnder(signal);
        return;
    }
    closeSignalled = 1;
    if (enderPipe[1] >= 0) {
        const int saved = errno;
        const int wake = kWakeGame;
        ssize_t written = write(enderPipe[1], &wake, sizeof wake);
        (void)written;
        errno = saved;
    }
}

// Xlib calls this when the X server has gone; the program may not go on.
static int (*formerLostDisplayHandler)(Display*) = nullptr;
static int OnLostDisplay(Display*) {
    std::fprintf(stderr, "tolvara: the connection to the X display was lost: the game ends now\n");
    EndAtOnce(1, true); // no X call is made in the middle of an edit
    _exit(1);           // a test's exit seam returns; Xlib would exit() after us
}

static void StartEnder() {
    if (pipe2(enderPipe, O_CLOEXEC) != 0) {
        enderPipe[0] = enderPipe[1] = -1;
        return;
    }
    ender = std::thread(RunEnder, enderPipe[0]);
}

static void StopEnder() {
    if (enderPipe[1] < 0)
        return;
    const int stop = kStopEnder;
    ssize_t written = write(enderPipe[1], &stop, sizeof stop);
    (void)written;
    ender.join();
    close(enderPipe[0]);
    close(enderPipe[1]);
    enderPipe[0] = enderPipe[1] = -1;
}

void CatchCloseSignals(bool on) {
    closeSignalled = 0;
    if (on && !gameHoldsWork) {
        gameAtWork.lock();
        gameHoldsWork = true;
        StartEnder();
        formerLostDisplayHandler = XSetIOErrorHandler(OnLostDisplay);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, on ? OnCloseSignal : SIG_DFL);
    if (!on && gameHoldsWork) {
        XSetIOErrorHandler(formerLostDisplayHandler);
        StopEnder();
        gameHoldsWork = false;
        gameAtWork.unlock();
    }
}

// The game's thread lets the ender in while it waits.
struct WaitingForFrame {
    WaitingForFrame() {
        if (gameHoldsWork)
            gameAtWork.unlock();
    }
    ~WaitingForFrame() {
        if (gameHoldsWork)
            gameAtWork.lock();
    }
};

uint32_t TickCount() {
    return SDL_GetTicks();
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

// ---- Clock, waits and the swap interval ------------------------------------

static constexpr int64_t kNanosecondsPerSecond = 1000000000;

static int64_t RealNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

static void RealSleepUntil(int64_t deadline) {
    if (deadline < 0)
        return;
    WaitingForFrame waiting;
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(deadline % kNanosecondsPerSecond);
    // Absolute, so an interrupted sleep goes on to the same end; a close
    // signal ends it early, so the close acts at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
        if (closeSignalled)
            return;
}

static void RealWaitForMessage(int64_t timeout) {
    // Without a window there is nothing to wait for (tests with a fake
    // message source): it would never end.
    if (closeSignalled || !ownMessages.empty() || timeout == 0 || gameWindow == nullptr)
        return;
    constexpr int64_t kLongestTimeout = INT32_MAX; // milliseconds SDL takes
    const int milliseconds =
        timeout < 0 ? -1
                    : static_cast<int>(std::min((timeout + 999999) / 1000000, kLongestTimeout));
    WaitingForFrame waiting;
    // A null event leaves whatever arrives in the queue for TakeOneMessage.
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

// The desktop's clock for platform/Clock.
const PlatformClock kRealClock = {RealNow, RealSleepUntil, RealWaitForMessage};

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

// ---- Message boxes ---------------------------------------------------------

void ShowSystemMessageBox(const std::string& caption, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr);
}
