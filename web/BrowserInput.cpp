// BrowserInput: the input seam of the page's platform backend
// (platform/Input.h) on emscripten's html5.h.
//
// Owns the browser's event handlers, which queue the page's messages
// (web/BrowserMessages.cpp): keys by KeyboardEvent.code (web/BrowserKeys's
// table), the mouse through Pointer Lock, the canvas's focus and the tab's
// visibility; the game controllers' messages join them from
// web/BrowserControllers.cpp. Nothing here blocks: a queued message wakes the
// page's loop.
#include "platform/Audio.h"
#include "platform/Input.h"

#include "platform/KeyCodes.h"
#include "platform/TestHooks.h"
#include "web/BrowserBackend.h"
#include "web/BrowserKeys.h"
#include "web/BrowserPlatform.h"

#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace BrowserBackend;

namespace {

MessageSource messageSource = nullptr;

// ---- Keys ------------------------------------------------------------------

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    const BrowserKey* key = BrowserKeyByCode(event->code);
    if (key == nullptr)
        return EM_FALSE; // not one of the game's: the browser may have it
    // A held key's auto-repeat tells the key table nothing new.
    if (eventType == EMSCRIPTEN_EVENT_KEYDOWN && event->repeat)
        return EM_TRUE;
    Queue(KeyMessage(eventType == EMSCRIPTEN_EVENT_KEYDOWN ? MessageKind::KeyDown
                                                           : MessageKind::KeyUp,
                     VirtualKeyOf(*key, event->key), key->scancode));
    return EM_TRUE; // the game's key: no scrolling, no reload, no save dialog
}

// ---- Mouse, focus and visibility -------------------------------------------

bool canvasFocused = false;

bool PointerLocked() {
    EmscriptenPointerlockChangeEvent lock{};
    return emscripten_get_pointerlock_status(&lock) == EMSCRIPTEN_RESULT_SUCCESS && lock.isActive;
}

// A press that began on the canvas and is still held: without the pointer
// lock, only such a drag turns the view (moving over the canvas from the
// toolbar does not).
bool pressOnCanvas = false;
// The browser refused the pointer lock: clicks then act as clicks, since no
// lock will ever take the first one.
bool lockRefused = false;
// The pointer lock was taken or let go since the last move: Chromium's first
// movement after that is the jump from where the pointer was to where the
// lock holds it, not a move of the mouse, and would swing the view.
bool lockJustChanged = false;

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    if (event->buttons == 0)
        pressOnCanvas = false;
    if (lockJustChanged) {
        lockJustChanged = false;
        return EM_TRUE;
    }
    if (!PointerLocked() && !(pressOnCanvas && canvasFocused))
        return EM_FALSE;
    const int32_t dx = static_cast<int32_t>(event->movementX);
    const int32_t dy = static_cast<int32_t>(event->movementY);
    if (dx != 0 || dy != 0)
        Queue(MouseMoveMessage(dx, dy));
    return EM_TRUE;
}

int32_t MouseButton(unsigned short button) {
    switch (button) {
    case 0:
        return kMouseButtonLeft;
    case 1:
        return kMouseButtonMiddle;
    case 2:
        return kMouseButtonRight;
    default:
        return 0;
    }
}

// The buttons whose press asked for the pointer lock: neither it nor its
// release reaches the game, so that the click taking the mouse places nothing.
unsigned pressesForTheLock = 0;

EM_BOOL OnMouseButton(int eventType, const EmscriptenMouseEvent* event, void*) {
    const int32_t button = MouseButton(event->button);
    const unsigned bit = 1u << (event->button & 7u);
    if (eventType == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        pressOnCanvas = true;
        if (!PointerLocked()) {
            // A click is the gesture the lock needs.
            emscripten_request_pointerlock(kCanvas, EM_TRUE);
            if (!lockRefused) {
                pressesForTheLock |= bit;
                return EM_TRUE;
            }
        }
    } else if ((pressesForTheLock & bit) != 0) {
        pressesForTheLock &= ~bit;
        return EM_TRUE;
    }
    if (button == 0)
        return EM_FALSE;
    Queue(MouseButtonMessage(eventType == EMSCRIPTEN_EVENT_MOUSEDOWN ? MessageKind::MouseDown
                                                                     : MessageKind::MouseUp,
                             button));
    return EM_TRUE;
}

EM_BOOL OnPointerLockChange(int, const EmscriptenPointerlockChangeEvent*, void*) {
    lockJustChanged = true;
    return EM_FALSE;
}

EM_BOOL OnPointerLockError(int, const void*, void*) {
    lockRefused = true;
    return EM_FALSE;
}

EM_BOOL OnFocus(int eventType, const EmscriptenFocusEvent*, void*) {
    canvasFocused = eventType == EMSCRIPTEN_EVENT_FOCUS;
    Queue(FocusMessage(canvasFocused));
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Queue(VisibleMessage(!event->hidden));
    // No cycle runs in a hidden tab to take the message: the sound holds now.
    PauseAudio(event->hidden != 0);
    return EM_FALSE;
}

// The page's events to the game while on; off lets them all go.
void SetEventHandlers(bool on) {
    const auto use = [on](auto handler) { return on ? handler : nullptr; };
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_TRUE, use(OnKey));
    emscripten_set_keyup_callback(kCanvas, nullptr, EM_TRUE, use(OnKey));
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, use(OnMouseMove));
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, use(OnMouseButton));
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, use(OnMouseButton));
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                              use(OnPointerLockChange));
    emscripten_set_pointerlockerror_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                             use(OnPointerLockError));
    emscripten_set_focus_callback(kCanvas, nullptr, EM_TRUE, use(OnFocus));
    emscripten_set_blur_callback(kCanvas, nullptr, EM_TRUE, use(OnFocus));
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, use(OnVisibility));
    SetPadHandlers(on);
}

// Whether a game window is made: the controllers are looked at only then.
bool windowMade = false;
// Each drain of the queue looks at the controllers once.
bool padsPolled = false;

} // namespace

// ---- BrowserBackend.h ------------------------------------------------------

void BrowserBackend::ResetInput(bool forWindow) {
    ClearQueue();
    windowMade = forWindow;
    canvasFocused = false;
    pressOnCanvas = false;
    pressesForTheLock = 0;
    lockJustChanged = false;
}

void BrowserBackend::StartInput() {
    SetEventHandlers(true);
}

void BrowserBackend::StopInput() {
    SetEventHandlers(false);
}

void BrowserBackend::NoteCanvasFocus(bool focused) {
    canvasFocused = focused;
}

// ---- Input.h and TestHooks.h -----------------------------------------------

bool TakeOneMessage(PlatformMessage& message) {
    if (TakeQueued(message))
        return true;
    if (messageSource != nullptr)
        return messageSource(message);
    if (windowMade && !padsPolled) {
        padsPolled = true;
        PollPads();
        if (TakeQueued(message))
            return true; // the rest of the drain looks no more
    }
    padsPolled = false;
    return false;
}

void SetMessageSource(MessageSource source) {
    messageSource = source;
}

void PostQuitMessage() {
    Queue(PlatformMessage(MessageKind::Quit));
}

std::string KeyName(int scancode) {
    for (const BrowserKey& key : BrowserKeys())
        if (key.scancode == scancode)
            return key.label;
    return std::string();
}

// ---- BrowserPlatform.h -----------------------------------------------------

bool PressPageKey(const std::string& name) {
    bool control = false;
    const BrowserKey* pressed = PageKeyByName(name, control);
    if (pressed == nullptr)
        return false;
    const int virtualKey = VirtualKeyOf(*pressed, "");
    if (control)
        Queue(KeyMessage(MessageKind::KeyDown, kVkControl, kScanLeftControl));
    Queue(KeyMessage(MessageKind::KeyDown, virtualKey, pressed->scancode));
    Queue(KeyMessage(MessageKind::KeyUp, virtualKey, pressed->scancode));
    if (control)
        Queue(KeyMessage(MessageKind::KeyUp, kVkControl, kScanLeftControl));
    return true;
}
