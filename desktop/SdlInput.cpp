// SdlInput: the input seam of the desktop's platform backend
// (platform/Input.h) on SDL2, with X11 for the mouse's watch.
//
// Owns the small queue of messages the platform makes itself (quit requests,
// the first size, a controller's state when taken up) and the captured
// mouse's watch. Everything else comes from SDL's event queue, one event per
// call of TakeOneMessage; the controllers' events are translated in
// desktop/SdlControllers.cpp.
#include "platform/Input.h"

#include "desktop/SdlBackend.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

using namespace SdlBackend;

std::deque<PlatformMessage> SdlBackend::ownMessages;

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

// ---- The captured mouse -------------------------------------------------

static void StopMouseWatch() {
    if (mouseWatch.active)
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    mouseWatch = MouseWatch{};
}

void SdlBackend::CaptureMouse() {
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

void SdlBackend::ReleaseMouse() {
    StopMouseWatch();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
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
    PlatformMessage message(MessageKind::Other);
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
            GetClientSize(message.width, message.height);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            message = VisibleMessage(true);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            message = VisibleMessage(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message = FocusMessage(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message = FocusMessage(false);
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
            message.virtualKey = code;
            message.scancode = scancode;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        message.kind = MessageKind::MouseMove;
        message.dx = event.motion.xrel;
        message.dy = event.motion.yrel;
        if (message.dx != 0 || message.dy != 0)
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
            message.mouseButton = button;
        }
        break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        TranslatePadEvent(event, message);
        break;
    default:
        break;
    }
    return message;
}

bool TakeOneMessage(PlatformMessage& message) {
    if (closeSignalled) {
        closeSignalled = 0;
        message = PlatformMessage(MessageKind::Close);
        return true;
    }
    if (!ownMessages.empty()) {
        message = ownMessages.front();
        ownMessages.pop_front();
        return true;
    }
    EnterFullScreenLate();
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
    ownMessages.push_back(PlatformMessage(MessageKind::Quit));
}
