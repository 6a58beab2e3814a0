// BrowserControllers: the game controllers of the page's platform backend
// (the controllers' part of platform/Input.h) on the Gamepad API.
//
// Owns the controllers of the standard mapping, polled (the browser sends no
// event when a stick moves): what changed since the last look is queued as
// PadAxis and PadButton messages. The page takes no mappings of its own.
#include "platform/Input.h"

#include "web/BrowserBackend.h"
#include "web/BrowserPlatform.h"

#include <emscripten/html5.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace BrowserBackend;

namespace {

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
            Queue(PadAxisMessage(id, axis, axes[axis]));
        }
    for (int index = 0; index < kStandardButtons && index < state.numButtons; ++index) {
        const int button = kPadButtonOf[index];
        const bool down = state.digitalButton[index] != 0;
        if (button == kNotAButton || pad.buttons[button] == down)
            continue;
        pad.buttons[button] = down;
        Queue(PadButtonMessage(down ? MessageKind::PadButtonDown : MessageKind::PadButtonUp, id,
                               button));
    }
}

EM_BOOL OnGamepad(int, const EmscriptenGamepadEvent*, void*) {
    // Taken up (or let go) at the next look, which this wakes the loop for.
    WakeTheLoop();
    return EM_FALSE;
}

} // namespace

// ---- BrowserBackend.h ------------------------------------------------------

// Looks at every controller: one newly there (of the standard mapping; the
// page cannot tell which stick another one's axes are) is taken up, one gone
// is let go, and what changed on the others is queued.
void BrowserBackend::PollPads() {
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
            Queue(PadMessage(MessageKind::PadAdded, id));
        } else if (!there && pad.inUse) {
            pad = PadState{};
            Queue(PadMessage(MessageKind::PadRemoved, id));
        }
        if (there)
            TakePadState(id, state);
    }
}

void BrowserBackend::LetGoAllPads() {
    pads = {};
}

void BrowserBackend::SetPadHandlers(bool on) {
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, on ? OnGamepad : nullptr);
    emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, on ? OnGamepad : nullptr);
}

// ---- Input.h ---------------------------------------------------------------

std::string AddControllerMappings(const std::string&) {
    return "the page takes controllers of the browser's standard mapping only";
}

// ---- BrowserPlatform.h -----------------------------------------------------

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
