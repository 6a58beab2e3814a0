// SdlMouse: the captured mouse of the desktop's input seam (platform/Input.h)
// on SDL2, with X11 for its watch.
//
// Owns relative mouse mode while the game window is shown and the watch that
// falls back to warping the pointer. Relative mode on X11 reads raw device
// motion, which some X servers never send although the pointer moves. While
// watching, the X server's own pointer-motion events come through as well;
// when enough of them arrive before any relative motion, the pointer is
// warped back to the window centre instead.
#include "desktop/SdlBackend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

using namespace SdlBackend;

namespace {

struct MouseWatch {
    bool active = false;
    int pointerMotions = 0; // X pointer motions seen without relative motion
};
MouseWatch mouseWatch;
constexpr int kMotionsBeforeWarp = 10;
constexpr int kXIMotion = 6; // XI_Motion of the XInput 2 protocol

void StopMouseWatch() {
    if (mouseWatch.active)
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    mouseWatch = MouseWatch{};
}

// Relative mode has stayed silent while the pointer moved: warp instead.
void SwitchToWarpedMouse() {
    std::fprintf(stderr, "tolvara: no relative mouse motion here, warping the pointer instead\n");
    StopMouseWatch();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
    SDL_SetRelativeMouseMode(SDL_TRUE);
}

} // namespace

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

void SdlBackend::NoteRelativeMotion() {
    StopMouseWatch();
}

void SdlBackend::WatchPointerMotion(const SDL_SysWMmsg* msg) {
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
