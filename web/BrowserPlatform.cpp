// BrowserPlatform: the game's door to the browser (emscripten/html5.h), the
// web build's implementation of platform/Platform.h in place of the SDL one.
//
// Owns the page's canvas (#canvas) as the game window and its WebGL 1
// context, the queue of messages the browser's event handlers fill (keys by
// KeyboardEvent.code, the mouse through Pointer Lock, canvas focus, the tab's
// visibility), the game controllers of the Gamepad API's standard mapping
// (polled, since the browser sends no event for a stick), the count of
// frames presented and the clock (performance.now()). Nothing here blocks:
// the page's loop (web/) runs one cycle an animation frame, and the waits of
// the pacing return at once. The display mode is the browser's: switching it
// does nothing, and full screen is the page's to ask for.
#include "web/BrowserPlatform.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"

#include "gfx/GL.h"
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// The page's side of the game window (JavaScript).
// clang-format off
EM_JS(int, ShowCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    canvas.hidden = false;
    canvas.focus();
    return document.activeElement === canvas ? 1 : 0;
});
EM_JS(void, HideCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (canvas)
        canvas.hidden = true;
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
});
EM_JS(void, TellFirstFrame, (const char* title), {
    document.title = UTF8ToString(title);
    if (Module.onFirstFrame)
        Module.onFirstFrame();
});
EM_JS(void, ShowBoxInPage, (const char* caption, const char* text), {
    if (Module.showMessageBox)
        Module.showMessageBox(UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on

namespace {

const char* const kCanvas = "#canvas";

bool windowMade = false;
std::string windowTitle;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE renderingContext = 0;
std::deque<PlatformMessage> messages;
MessageSource messageSource = nullptr;
MessageArrivedHandler messageArrived = nullptr;
uint64_t framesPresented = 0;
std::vector<std::string> displayModeCalls;

void Queue(const PlatformMessage& message) {
    messages.push_back(message);
    if (messageArrived != nullptr)
        messageArrived();
}

// ---- Keys ------------------------------------------------------------------

// A key by KeyboardEvent.code: its scancode (the USB HID usage code, as SDL
// numbers it), the virtual-key code it gives (letters and digits take theirs
// from KeyboardEvent.key, as the layout prints them) and its US label.
struct BrowserKey {
    const char* code;
    int scancode;
    int virtualKey; // -1: none; 0: a letter or digit, from the key's text
    const char* label;
};

constexpr int kNoVirtualKey = -1;
constexpr int kFromText = 0;

const BrowserKey kKeys[] = {
    {"KeyA", 4, kFromText, "A"},
    {"KeyB", 5, kFromText, "B"},
    {"KeyC", 6, kFromText, "C"},
    {"KeyD", 7, kFromText, "D"},
    {"KeyE", 8, kFromText, "E"},
    {"KeyF", 9, kFromText, "F"},
    {"KeyG", 10, kFromText, "G"},
    {"KeyH", 11, kFromText, "H"},
    {"KeyI", 12, kFromText, "I"},
    {"KeyJ", 13, kFromText, "J"},
    {"KeyK", 14, kFromText, "K"},
    {"KeyL", 15, kFromText, "L"},
    {"KeyM", 16, kFromText, "M"},
    {"KeyN", 17, kFromText, "N"},
    {"KeyO", 18, kFromText, "O"},
    {"KeyP", 19, kFromText, "P"},
    {"KeyQ", 20, kFromText, "Q"},
    {"KeyR", 21, kFromText, "R"},
    {"KeyS", 22, kFromText, "S"},
    {"KeyT", 23, kFromText, "T"},
    {"KeyU", 24, kFromText, "U"},
    {"KeyV", 25, kFromText, "V"},
    {"KeyW", 26, kFromText, "W"},
    {"KeyX", 27, kFromText, "X"},
    {"KeyY", 28, kFromText, "Y"},
    {"KeyZ", 29, kFromText, "Z"},
    {"Digit1", 30, kFromText, "1"},
    {"Digit2", 31, kFromText, "2"},
    {"Digit3", 32, kFromText, "3"},
    {"Digit4", 33, kFromText, "4"},
    {"Digit5", 34, kFromText, "5"},
    {"Digit6", 35, kFromText, "6"},
    {"Digit7", 36, kFromText, "7"},
    {"Digit8", 37, kFromText, "8"},
    {"Digit9", 38, kFromText, "9"},
    {"Digit0", 39, kFromText, "0"},
    {"Enter", 40, kVkEnter, "Return"},
    {"Escape", kScanEscape, kVkEscape, "Escape"},
    {"Backspace", 42, kVkBackspace, "Backspace"},
    {"Tab", 43, kVkTab, "Tab"},
    {"Space", 44, kVkSpace, "Space"},
    {"Minus", 45, kNoVirtualKey, "-"},
    {"Equal", 46, kNoVirtualKey, "="},
    {"BracketLeft", 47, kNoVirtualKey, "["},
    {"BracketRight", 48, kNoVirtualKey, "]"},
    {"Backslash", 49, kNoVirtualKey, "\\"},
    {"Semicolon", 51, kNoVirtualKey, ";"},
    {"Quote", 52, kNoVirtualKey, "'"},
    {"Backquote", 53, kNoVirtualKey, "`"},
    {"Comma", 54, kNoVirtualKey, ","},
    {"Period", 55, kNoVirtualKey, "."},
    {"Slash", 56, kNoVirtualKey, "/"},
    {"F1", 58, kVkF1, "F1"},
    {"F2", kScanF2, kVkF2, "F2"},
    {"F3", 60, kVkF1 + 2, "F3"},
    {"F4", 61, kVkF1 + 3, "F4"},
    {"F5", kScanF5, kVkF5, "F5"},
    {"F6", 63, kVkF1 + 5, "F6"},
    {"F7", 64, kVkF1 + 6, "F7"},
    {"F8", 65, kVkF1 + 7, "F8"},
    {"F9", 66, kVkF1 + 8, "F9"},
    {"F10", 67, kVkF1 + 9, "F10"},
    {"F11", 68, kVkF1 + 10, "F11"},
    {"F12", kScanF12, kVkF12, "F12"},
    {"Insert", 73, kNoVirtualKey, "Insert"},
    {"Home", kScanHome, kNoVirtualKey, "Home"},
    {"PageUp", kScanPageUp, kNoVirtualKey, "PageUp"},
    {"Delete", 76, kVkDelete, "Delete"},
    {"End", 77, kNoVirtualKey, "End"},
    {"PageDown", kScanPageDown, kNoVirtualKey, "PageDown"},
    {"ArrowRight", kScanRight, kVkRight, "Right"},
    {"ArrowLeft", kScanLeft, kVkLeft, "Left"},
    {"ArrowDown", kScanDown, kVkDown, "Down"},
    {"ArrowUp", kScanUp, kVkUp, "Up"},
    {"NumpadEnter", 88, kVkEnter, "Keypad Enter"},
    {"ControlLeft", 224, kVkControl, "Left Ctrl"},
    {"ShiftLeft", kScanLeftShift, kVkShift, "Left Shift"},
    {"AltLeft", 226, kVkAlt, "Left Alt"},
    {"ControlRight", 228, kVkControl, "Right Ctrl"},
    {"ShiftRight", kScanRightShift, kVkShift, "Right Shift"},
    {"AltRight", 230, kVkAlt, "Right Alt"},
};

const BrowserKey* KeyByCode(const char* code) {
    for (const BrowserKey& key : kKeys)
        if (std::strcmp(key.code, code) == 0)
            return &key;
    return nullptr;
}

// A letter's or digit's virtual-key code: what the layout prints on the key
// (KeyboardEvent.key), else what a US keyboard prints.
int LetterOrDigitCode(const BrowserKey& key, const char* text) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (text[1] == '\0' && std::isalnum(c) != 0)
        return std::toupper(c);
    return static_cast<unsigned char>(key.label[0]);
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    const BrowserKey* key = KeyByCode(event->code);
    if (key == nullptr)
        return EM_FALSE; // not one of the game's: the browser may have it
    // A held key's auto-repeat tells the key table nothing new.
    if (eventType == EMSCRIPTEN_EVENT_KEYDOWN && event->repeat)
        return EM_TRUE;
    const int virtualKey =
        key->virtualKey == kFromText ? LetterOrDigitCode(*key, event->key) : key->virtualKey;
    Queue(PlatformMessage{eventType == EMSCRIPTEN_EVENT_KEYDOWN ? MessageKind::KeyDown
                                                                : MessageKind::KeyUp,
                          virtualKey, key->scancode});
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
        Queue(PlatformMessage{MessageKind::MouseMove, dx, dy});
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
    Queue(PlatformMessage{eventType == EMSCRIPTEN_EVENT_MOUSEDOWN ? MessageKind::MouseDown
                                                                  : MessageKind::MouseUp,
                          button, 0});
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
    Queue(PlatformMessage{MessageKind::Focus, canvasFocused ? 1 : 0, 0});
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Queue(PlatformMessage{MessageKind::Visible, event->hidden ? 0 : 1, 0});
    return EM_FALSE;
}

// ---- Game controllers ------------------------------------------------------

// The standard mapping's buttons, by the Gamepad API's index, as PadButtons;
// the triggers (6, 7) are axes.
constexpr int kStandardButtons = 17;
constexpr int kLeftTriggerButton = 6;
constexpr int kRightTriggerButton = 7;
constexpr int kNotAButton = -1;
constexpr std::array<int, kStandardButtons> kPadButtonOf = {
    static_cast<int>(PadButton::A),
    static_cast<int>(PadButton::B),
    static_cast<int>(PadButton::X),
    static_cast<int>(PadButton::Y),
    static_cast<int>(PadButton::LeftShoulder),
    static_cast<int>(PadButton::RightShoulder),
    kNotAButton,
    kNotAButton,
    static_cast<int>(PadButton::Back),
    static_cast<int>(PadButton::Start),
    static_cast<int>(PadButton::LeftStick),
    static_cast<int>(PadButton::RightStick),
    static_cast<int>(PadButton::DPadUp),
    static_cast<int>(PadButton::DPadDown),
    static_cast<int>(PadButton::DPadLeft),
    static_cast<int>(PadButton::DPadRight),
    static_cast<int>(PadButton::Guide),
};
constexpr int kMaxPads = 4;
constexpr int kStickAxes = 4; // left x, y, right x, y: PadAxis's first four
// A stick further out than this (of its travel) keeps the frames coming; the
// game's dead zone is wider, so a worn stick at rest costs nothing.
constexpr double kStickAtRest = 0.1;

struct PadState {
    bool inUse = false;
    std::array<int32_t, static_cast<int>(PadAxis::Count)> axes{};
    std::array<bool, static_cast<int>(PadButton::Count)> buttons{};
};
std::array<PadState, kMaxPads> pads;

int32_t AxisPosition(double value) {
    const double clamped = std::fmax(-1.0, std::fmin(1.0, std::isnan(value) ? 0.0 : value));
    return static_cast<int32_t>(std::lround(clamped * 32767.0));
}

// What a controller reads now, as PadAxis and PadButton messages for what
// changed since the last look.
void TakePadState(int id, const EmscriptenGamepadEvent& state) {
    PadState& pad = pads[id];
    std::array<int32_t, static_cast<int>(PadAxis::Count)> axes{};
    for (int axis = 0; axis < kStickAxes && axis < state.numAxes; ++axis)
        axes[axis] = AxisPosition(state.axis[axis]);
    if (state.numButtons > kRightTriggerButton) {
        axes[static_cast<int>(PadAxis::LeftTrigger)] =
            AxisPosition(state.analogButton[kLeftTriggerButton]);
        axes[static_cast<int>(PadAxis::RightTrigger)] =
            AxisPosition(state.analogButton[kRightTriggerButton]);
    }
    for (int axis = 0; axis < static_cast<int>(PadAxis::Count); ++axis)
        if (axes[axis] != pad.axes[axis]) {
            pad.axes[axis] = axes[axis];
            Queue(PlatformMessage{MessageKind::PadAxis, id, axis, axes[axis]});
        }
    for (int index = 0; index < kStandardButtons && index < state.numButtons; ++index) {
        const int button = kPadButtonOf[index];
        const bool down = state.digitalButton[index] != 0;
        if (button == kNotAButton || pad.buttons[button] == down)
            continue;
        pad.buttons[button] = down;
        Queue(PlatformMessage{down ? MessageKind::PadButtonDown : MessageKind::PadButtonUp, id,
                              button});
    }
}

// Looks at every controller: one newly there (of the standard mapping; the
// page cannot tell which stick another one's axes are) is taken up, one gone
// is let go, and what changed on the others is queued.
void PollPads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
        return;
    const int count = emscripten_get_num_gamepads();
    for (int id = 0; id < kMaxPads; ++id) {
        EmscriptenGamepadEvent state{};
        const bool there = id < count &&
                           emscripten_get_gamepad_status(id, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
                           state.connected && std::strcmp(state.mapping, "standard") == 0;
        PadState& pad = pads[id];
        if (there && !pad.inUse) {
            pad = PadState{};
            pad.inUse = true;
            Queue(PlatformMessage{MessageKind::PadAdded, id, 0});
        } else if (!there && pad.inUse) {
            pad = PadState{};
            Queue(PlatformMessage{MessageKind::PadRemoved, id, 0});
        }
        if (there)
            TakePadState(id, state);
    }
}

EM_BOOL OnGamepad(int, const EmscriptenGamepadEvent*, void*) {
    // Taken up (or let go) at the next look, which this wakes the loop for.
    if (messageArrived != nullptr)
        messageArrived();
    return EM_FALSE;
}

void LetGoAllPads() {
    pads = {};
}

// Each drain of the queue looks at the controllers once.
bool padsPolled = false;

// ---- The clock -------------------------------------------------------------

int64_t RealNow() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

// The page never blocks: the next animation frame is the wait.
void NoSleep(int64_t) {}
void NoWait(int64_t) {}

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
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, use(OnGamepad));
    emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, use(OnGamepad));
}

} // namespace

// ---- Platform.h ------------------------------------------------------------

// The page is the platform: nothing to start or stop.
void PlatformStart() {}
void PlatformStop() {}

// The browser keeps the display's mode; the calls are only noted.
void SwitchDisplayMode(int32_t width, int32_t height, int32_t bits) {
    displayModeCalls.push_back("switch " + std::to_string(width) + "x" + std::to_string(height) +
                               "x" + std::to_string(bits));
}

void RestoreDisplayMode() {
    displayModeCalls.push_back("restore");
}

const std::vector<std::string>& DisplayModeCalls() {
    return displayModeCalls;
}

// The canvas of the chosen size; its colour depth is the browser's.
void CreateGameWindow(const std::string& title, int32_t width, int32_t height, bool, int32_t) {
    if (emscripten_set_canvas_element_size(kCanvas, width, height) != EMSCRIPTEN_RESULT_SUCCESS)
        throw PlatformError("the page has no canvas for the game (#canvas)");
    windowTitle = title;
    windowMade = true;
    framesPresented = 0;
    messages.clear();
    canvasFocused = false;
    pressOnCanvas = false;
    pressesForTheLock = 0;
    lockJustChanged = false;
}

void GetClientSize(int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (windowMade)
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
    width = w;
    height = h;
}

void CreateRenderingContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    // Emscripten would turn on every extension the browser has, which takes
    // Chromium tens of milliseconds before the first frame; the drawing
    // layer needs one, 32-bit indices, and looks for it itself.
    attributes.enableExtensionsByDefault = EM_FALSE;
    renderingContext = emscripten_webgl_create_context(kCanvas, &attributes);
    if (renderingContext <= 0)
        throw PlatformError("Cannot create a WebGL 1 context: this browser has no WebGL, or it "
                            "is turned off (error " +
                            std::to_string(static_cast<long>(renderingContext)) + ").");
    emscripten_webgl_make_context_current(renderingContext);
    emscripten_webgl_enable_extension(renderingContext, "OES_element_index_uint");
    // Emscripten's GL says "OpenGL ES 2.0 (WebGL 1.0 ...)".
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!OpenGLVersionEnough(version)) {
        const std::string message = OpenGLTooOldMessage(version);
        DeleteRenderingContext();
        throw PlatformError(message);
    }
}

void DeleteRenderingContext() {
    if (renderingContext <= 0)
        return;
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(renderingContext);
    renderingContext = 0;
}

void ShowGameWindow() {
    SetEventHandlers(true);
    // The canvas shown and given the keyboard; without it the game starts as
    // a window in the background.
    const int focused = ShowCanvas(kCanvas);
    canvasFocused = focused != 0;
    PlatformMessage size{MessageKind::Size, 0, 0};
    GetClientSize(size.a, size.b);
    Queue(size);
    if (!canvasFocused)
        Queue(PlatformMessage{MessageKind::Focus, 0, 0});
    // The controllers plugged in before the game began.
    LetGoAllPads();
    PollPads();
}

void DestroyGameWindow() {
    SetEventHandlers(false);
    LetGoAllPads();
    if (windowMade) {
        emscripten_exit_pointerlock();
        HideCanvas(kCanvas);
    }
    windowMade = false;
    messages.clear();
}

bool TakeOneMessage(PlatformMessage& message) {
    if (!messages.empty()) {
        message = messages.front();
        messages.pop_front();
        return true;
    }
    if (messageSource != nullptr)
        return messageSource(message);
    if (windowMade && !padsPolled) {
        padsPolled = true;
        PollPads();
        if (!messages.empty())
            return TakeOneMessage(message);
    }
    padsPolled = false;
    return false;
}

void SetMessageSource(MessageSource source) {
    messageSource = source;
}

void PostQuitMessage() {
    Queue(PlatformMessage{MessageKind::Quit, 0, 0});
}

// No signals, no pipes and no watcher in a page.
void CatchCloseSignals(bool) {}
void SetWorkBeforeEndingAtOnce(WorkBeforeEnding) {}
void SetImmediateExit(ImmediateExit) {}
void IgnoreBrokenPipes() {}

uint32_t TickCount() {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The browser shows the canvas once the frame's task ends; this counts it,
// and the first one gives the page the game window's title.
void SwapGameBuffers() {
    if (!windowMade)
        return;
    if (++framesPresented == 1)
        TellFirstFrame(windowTitle.c_str());
}

// The page's clock for platform/Clock.
const PlatformClock kRealClock = {RealNow, NoSleep, NoWait};

// Animation frames come at the display's rate: that is the swap's wait.
int SetSwapInterval(bool vsync) {
    return vsync ? 1 : 0;
}

int32_t DisplayRefreshRate() {
    return 0; // the browser does not say; animation frames follow it anyway
}

std::string KeyName(int scancode) {
    for (const BrowserKey& key : kKeys)
        if (key.scancode == scancode)
            return key.label;
    return std::string();
}

std::string AddControllerMappings(const std::string&) {
    return "the page takes controllers of the browser's standard mapping only";
}

// A box in the page, not alert(): the game goes on behind it.
void ShowSystemMessageBox(const std::string& caption, const std::string& text) {
    ShowBoxInPage(caption.c_str(), text.c_str());
}

// ---- BrowserPlatform.h -----------------------------------------------------

void SetMessageArrivedHandler(MessageArrivedHandler handler) {
    messageArrived = handler;
}

bool PadsConnected() {
    for (const PadState& pad : pads)
        if (pad.inUse)
            return true;
    return false;
}

bool PadsNeedFrames() {
    for (const PadState& pad : pads) {
        if (!pad.inUse)
            continue;
        for (int stick = 0; stick < kStickAxes; stick += 2) {
            const double x = pad.axes[stick] / 32767.0, y = pad.axes[stick + 1] / 32767.0;
            if (std::hypot(x, y) > kStickAtRest)
                return true;
        }
        for (bool down : pad.buttons)
            if (down)
                return true;
    }
    return false;
}

uint64_t FramesPresented() {
    return framesPresented;
}

void QueueMessage(const PlatformMessage& message) {
    Queue(message);
}

void ResizeGameCanvas(int32_t width, int32_t height) {
    if (!windowMade || width <= 0 || height <= 0)
        return;
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    if (w == width && h == height)
        return;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    Queue(PlatformMessage{MessageKind::Size, width, height});
}
