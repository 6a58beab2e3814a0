// SdlInput: the input seam of the desktop's platform backend
// (platform/Input.h) on SDL2.
//
// Owns the translation of SDL's events into the game's messages, key codes
// and names. The messages the platform makes itself (desktop/SdlBackend.h's
// queue) come first, then SDL's event queue, one event per call of
// TakeOneMessage; the controllers' events are translated in
// desktop/SdlControllers.cpp, the captured mouse's watch is
// desktop/SdlMouse.cpp's.
#include "platform/Input.h"

#include "desktop/SdlBackend.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"

#include <SDL.h>

#include <cstdint>
#include <string>

using namespace SdlBackend;

// ---- Messages --------------------------------------------------------------

int VirtualKeyFromKeycode(int32_t keycode) {
    // SDL's letter keycodes are lower-case ASCII, so the offset from SDLK_a gives the upper-case
    // code: SDLK_c is 2 past SDLK_a and becomes 'C'.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return '0' + (keycode - SDLK_0);
    // SDL numbers F1 to F12 consecutively, so F5 becomes kVkF1 + 4. This needs the kVkF codes to
    // be consecutive too.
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
    // Left and right modifiers share one code; the scancode that Translate sends along still tells
    // them apart.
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
    // -1 means no virtual key, but Translate still reports the key if it has a scancode.
    default:
        return -1;
    }
}

// Names a physical key by what the current keyboard layout puts on it. The result is empty without
// the video subsystem, for a scancode out of range, or for a key the layout leaves unassigned.
std::string KeyName(int scancode) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || scancode <= SDL_SCANCODE_UNKNOWN ||
        scancode >= SDL_NUM_SCANCODES)
        return std::string();
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    if (key == SDLK_UNKNOWN)
        return std::string();
    // SDL may reuse the buffer behind this name on a later call; returning a std::string copies it
    // in time.
    return SDL_GetKeyName(key);
}

// Turns one SDL event into one message. An event the game has no use for stays MessageKind::Other.
static PlatformMessage Translate(const SDL_Event& event) {
    PlatformMessage message(MessageKind::Other);
    switch (event.type) {
    // Closing the last window can bring both a window close event and SDL_QUIT, so Close may
    // arrive twice.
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
            // The event carries window units, which can differ from drawable pixels on a high-DPI
            // display, so the size is asked for afresh.
            GetClientSize(message.width, message.height);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        // Exposure can repeat while the window stays visible, so a visible message need not mean a
        // change.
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
        // Either code is enough: a key with no virtual key goes out with virtualKey -1 and its
        // scancode. Only a key with neither stays Other.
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
        // A zero step proves nothing about relative mode, so it leaves the pointer watch counting.
        if (message.dx != 0 || message.dy != 0)
            NoteRelativeMotion(); // relative mode works here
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
        // Other buttons, such as the side ones, leave button at 0 and the message stays Other.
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

// Gives the next message from the first source that has one: a close signal, the platform's own
// queue, then the message source or SDL. False means nothing was waiting.
bool TakeOneMessage(PlatformMessage& message) {
    if (closeSignalled) {
        // Cleared as it is taken, because OnCloseSignal reads a flag still set as a game that does
        // not answer and ends the program at once.
        closeSignalled = 0;
        message = PlatformMessage(MessageKind::Close);
        return true;
    }
    if (!ownMessages.empty()) {
        message = ownMessages.front();
        ownMessages.pop_front();
        return true;
    }
    // Reached only when no close signal and none of the platform's own messages are waiting.
    EnterFullScreenLate();
    // A message source replaces SDL's queue entirely: even when it returns false, SDL is not
    // polled.
    if (messageSource != nullptr)
        return messageSource(message);
    SDL_Event event;
    // Skipped events do not use up the call; the loop goes on until one is translated or the queue
    // is empty.
    while (SDL_PollEvent(&event)) {
        // The watch's own events are no message of the game's.
        if (event.type == SDL_SYSWMEVENT) {
            // The tenth pointer motion counted here without relative motion switches to warping.
            WatchPointerMotion(event.syswm.msg);
            continue;
        }
        // A held key's auto-repeat tells the key table nothing new; taken
        // one per frame, the repeats would queue up and delay the key's
        // release by as many frames.
        if (event.type == SDL_KEYDOWN && event.key.repeat != 0)
            continue;
        // True is returned for Other as well, for instance for the SDL_USEREVENT the ender thread
        // pushes to end a wait.
        message = Translate(event);
        return true;
    }
    return false;
}

void PostQuitMessage() {
    // Quit comes after messages already in this queue but ahead of all SDL events still waiting.
    ownMessages.push_back(PlatformMessage(MessageKind::Quit));
}
