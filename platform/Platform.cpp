// Platform: the game's only door to the operating system (SDL2).
//
// Owns the SDL video and game-controller subsystems, the one game window, its
// OpenGL context, the requested full-screen mode, the open game controllers
// and a small queue of messages the platform makes
// itself (quit requests, the first size). Everything else comes from SDL's
// event queue, one event per call of TakeOneMessage.
#include "platform/Platform.h"

#include "platform/DisplayModeWatcher.h"
#include "platform/KeyCodes.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include <unistd.h>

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

std::string AddControllerMappings(const std::string& text) {
    SDL_RWops* memory = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (memory == nullptr || SDL_GameControllerAddMappingsFromRW(memory, 1) < 0)
        return SDL_GetError();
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

void CreateRenderingContext() {
    renderingContext = SDL_GL_CreateContext(gameWindow);
    if (renderingContext == nullptr)
        throw PlatformError(std::string("Cannot create an OpenGL context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(gameWindow, renderingContext);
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

static void StartFrameReports() {
    const char* wanted = std::getenv("TOLVARA_REPORT_FRAMES");
    nextFrameReport = wanted != nullptr && std::string(wanted) == "each-second" ? 1 : 0;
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

static void ExitAtOnce(int status) {
    _exit(status);
}

static volatile ImmediateExit immediateExit = ExitAtOnce;

void SetImmediateExit(ImmediateExit exit) {
    immediateExit = exit != nullptr ? exit : ExitAtOnce;
}

static void OnCloseSignal(int signal) {
    if (closeSignalled) {
        // The first is still waiting to be taken: the game does not answer,
        // so it ends now, once the watcher has put the desktop's mode back.
        closeSignalled = 0;
        AskWatcherToRestoreNow();
        immediateExit(128 + signal);
        return;
    }
    closeSignalled = 1;
}

void CatchCloseSignals(bool on) {
    closeSignalled = 0;
    std::signal(SIGINT, on ? OnCloseSignal : SIG_DFL);
    std::signal(SIGTERM, on ? OnCloseSignal : SIG_DFL);
}

uint32_t TickCount() {
    return SDL_GetTicks();
}

void SwapGameBuffers() {
    if (gameWindow == nullptr)
        return;
    SDL_GL_SwapWindow(gameWindow);
    ++framesPresented;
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
    if (closeSignalled || !ownMessages.empty() || timeout <= 0)
        return;
    const int64_t milliseconds = (timeout + 999999) / 1000000;
    // A null event leaves whatever arrives in the queue for TakeOneMessage.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
}

static const PlatformClock kRealClock = {RealNow, RealSleepUntil, RealWaitForMessage};
static const PlatformClock* platformClock = &kRealClock;

void SetPlatformClock(const PlatformClock* clock) {
    platformClock = clock != nullptr ? clock : &kRealClock;
}

int64_t ClockNow() {
    return platformClock->now();
}

void SleepUntil(int64_t deadline) {
    platformClock->sleepUntil(deadline);
}

void WaitForMessage(int64_t timeout) {
    platformClock->waitForMessage(timeout);
}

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

static MessageBoxHandler messageBoxHandler = nullptr;

void SetMessageBoxHandler(MessageBoxHandler handler) {
    messageBoxHandler = handler;
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
    if (messageBoxHandler != nullptr) {
        messageBoxHandler(caption, text);
        return;
    }
    // Also on stderr, so the reason survives in a terminal or a log.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr);
}
