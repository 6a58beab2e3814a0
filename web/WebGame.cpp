// WebGame: the game in the page. TolvaraStartGame (called by page.js from the
// Aceptar click) takes the choices, prepares the play folder and starts the
// game (game/GameRuntime's StartGame); then one RunGameCycle runs an
// animation frame while the picture changes, and none at all while it stands
// still: the loop stops asking for frames until a message arrives (the
// platform wakes it), the edit message's time runs out (a timeout), or, while
// a game controller is in use, the next look at it is due. The game's end
// (Escape, Back) or its error goes to the page (Module.onGameEnded).
//
// Owns the loop's state (the pending frame and timeout) and the small test
// API: frames presented, the viewer's place, a frame read back, keys pressed
// by the page's buttons, and the constants the page's JavaScript needs.
#include "edit/EditMode.h"
#include "game/Controls.h"
#include "game/FramePacing.h"
#include "game/GameRuntime.h"
#include "game/Sounds.h"
#include "gfx/Frame.h"
#include "gfx/Projection.h"
#include "gfx/ReadBack.h"
#include "web/BrowserPlatform.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/SavedFiles.h"
#include "web/PlayFolder.h"
#include "web/TownPage.h"
#include "world/Viewer.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

// clang-format off
EM_JS(void, TellGameEnded, (const char* reason), {
    if (Module.onGameEnded)
        Module.onGameEnded(UTF8ToString(reason));
});
// clang-format on

namespace {

// How often an idle loop looks at a game controller in use: the browser
// sends no event when a stick moves.
constexpr double kPadLookMilliseconds = 100;

bool running = false;
bool inCycle = false;
long frameRequest = 0; // a requested animation frame; 0: none
long timeout = 0;      // a pending wake-up; 0: none
// The loop stands still (the last cycle drew nothing) and since when it was
// woken (a message arrived, or the timeout came), on the pacing clock; 0:
// not yet. The pacing counts the next cycle from then, not from the
// animation frame that runs it.
bool standingStill = false;
int64_t wokenAt = 0;

EM_BOOL OnAnimationFrame(double, void*);

void RequestCycle() {
    if (standingStill && wokenAt == 0)
        wokenAt = ClockNow();
    if (!running || inCycle || frameRequest != 0)
        return;
    frameRequest = emscripten_request_animation_frame(OnAnimationFrame, nullptr);
}

void OnTimeout(void*) {
    timeout = 0;
    RequestCycle();
}

void CancelWakeUps() {
    if (frameRequest != 0)
        emscripten_cancel_animation_frame(frameRequest);
    if (timeout != 0)
        emscripten_clear_timeout(timeout);
    frameRequest = timeout = 0;
}

// The game is over: torn down, and the page told why (an empty reason: the
// player left).
void FinishGame(const std::string& reason) {
    running = false;
    CancelWakeUps();
    SetMessageArrivedHandler(nullptr);
    std::string shown = reason;
    KeepUnsavedInPage();
    try {
        EndGame();
    } catch (const std::exception& error) {
        if (shown.empty())
            shown = error.what();
    }
    if (!shown.empty())
        std::fprintf(stderr, "tolvara: %s\n", shown.c_str());
    TellGameEnded(shown.c_str());
}

// After a cycle that drew nothing: when to look again without a message
// (milliseconds), or a negative number for never.
double IdleWakeUp() {
    double wait = -1;
    const int64_t timed = NextTimedChange();
    if (timed != 0)
        wait = std::max(0.0, static_cast<double>(timed - ClockNow()) / 1e6);
    if (PadsConnected())
        wait = wait < 0 ? kPadLookMilliseconds : std::min(wait, kPadLookMilliseconds);
    return wait;
}

void RunOneCycle() {
    if (timeout != 0) {
        emscripten_clear_timeout(timeout);
        timeout = 0;
    }
    if (standingStill)
        WaitEndedAt(wokenAt != 0 ? wokenAt : ClockNow());
    standingStill = false;
    wokenAt = 0;
    bool done = false;
    inCycle = true;
    try {
        done = RunGameCycle();
    } catch (const std::exception& error) {
        inCycle = false;
        FinishGame(error.what());
        return;
    }
    inCycle = false;
    if (done) {
        FinishGame(std::string());
        return;
    }
    if (LastCycleDrew() || PadsNeedFrames()) {
        RequestCycle();
        return;
    }
    standingStill = true;
    const double wait = IdleWakeUp();
    if (wait >= 0)
        timeout = emscripten_set_timeout(OnTimeout, wait, nullptr);
}

EM_BOOL OnAnimationFrame(double, void*) {
    frameRequest = 0;
    if (running)
        RunOneCycle();
    return EM_FALSE;
}

// The touch screen's stick and run button come to the game as one more game
// controller's left stick and left shoulder button: the controller's dead
// zone and speeds walk the viewer. Its id is past the browser's gamepads.
constexpr int32_t kTouchPadId = 16;
bool touchPadAdded = false;

void AddTouchPad() {
    if (touchPadAdded)
        return;
    touchPadAdded = true;
    QueueMessage(PadMessage(MessageKind::PadAdded, kTouchPadId));
}

int32_t TouchAxis(double value) {
    if (std::isnan(value))
        value = 0.0;
    return static_cast<int32_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// The page's words for where a saved file went: a screenshot is downloaded.
std::string SavedInThePage(SavedFile what, const std::string& path) {
    if (what == SavedFile::Screenshot)
        return "downloaded as " + path.substr(path.find_last_of('/') + 1);
    return "kept in this browser";
}

} // namespace

extern "C" {

// Starts the game with the page's choices (fps: kFpsDisplay for the
// display's rate). Returns an empty text, or why it could not start.
EMSCRIPTEN_KEEPALIVE const char* TolvaraStartGame(int width, int height, int fullScreen,
                                                  int colorBits, int fps, double mouseSensitivity,
                                                  int invertMouse) {
    static std::string result;
    result.clear();
    if (running)
        return result.c_str();
    ResetWorldState();
    GameSettings.ResWidth = width;
    GameSettings.ResHeight = height;
    GameSettings.FullScreen = fullScreen != 0;
    GameSettings.ColorBits = colorBits;
    FramePacing.Fps = fps;
    MouseSensitivity = static_cast<float>(mouseSensitivity);
    InvertMouse = invertMouse != 0;
    result = PreparePlayFolder();
    if (result.empty())
        result = PrepareTown();
    if (!result.empty()) {
        result = "Cannot prepare the game's data: " + result;
        return result.c_str();
    }
    try {
        StartGame();
    } catch (const std::exception& error) {
        result = error.what();
        return result.c_str();
    }
    running = true;
    standingStill = false;
    wokenAt = 0;
    touchPadAdded = false;
    SetSavedFileWhereText(SavedInThePage);
    SetMessageArrivedHandler(RequestCycle);
    RequestCycle();
    return result.c_str();
}

// Whether the game runs.
EMSCRIPTEN_KEEPALIVE int TolvaraGameRunning() {
    return running ? 1 : 0;
}

// How many frames the canvas presented in this game.
EMSCRIPTEN_KEEPALIVE double TolvaraFramesPresented() {
    return static_cast<double>(FramesPresented());
}

// Where the viewer stands, as JSON: x and z in the level's units (the
// minimap's way round), the heading (yaw) and pitch in degrees.
EMSCRIPTEN_KEEPALIVE const char* TolvaraViewer() {
    static std::string json;
    std::ostringstream out;
    out << "{\"x\":" << -PosX << ",\"z\":" << -PosZ << ",\"yaw\":" << Yaw << ",\"pitch\":" << Pitch
        << "}";
    json = out.str();
    return json.c_str();
}

// The frame as it stands, drawn again and read back (F12's way): RGB, rows
// from the bottom up, ScreenWidth x ScreenHeight; nullptr without a game.
EMSCRIPTEN_KEEPALIVE const uint8_t* TolvaraReadFrame() {
    static std::vector<uint8_t> rgb;
    if (!running)
        return nullptr;
    DrawFrame(GameFrameOverlays());
    if (!ReadBackFrame(ScreenWidth, ScreenHeight, rgb))
        return nullptr;
    return rgb.data();
}

// A key pressed and let go by its codes (the tests' way), with Control held
// around it when control is set.
EMSCRIPTEN_KEEPALIVE void TolvaraPressKey(int virtualKey, int scancode, int control) {
    if (!running)
        return;
    if (control != 0)
        QueueMessage(KeyMessage(MessageKind::KeyDown, kVkControl, kScanLeftControl));
    QueueMessage(KeyMessage(MessageKind::KeyDown, virtualKey, scancode));
    QueueMessage(KeyMessage(MessageKind::KeyUp, virtualKey, scancode));
    if (control != 0)
        QueueMessage(KeyMessage(MessageKind::KeyUp, kVkControl, kScanLeftControl));
}

// A key pressed and let go by the page's buttons (F5, F12, Escape, ...) by
// its name (web/BrowserInput.cpp's PressPageKey: a KeyboardEvent.code or
// the key's label, "Ctrl" before it for Control held around it: CtrlS).
// Returns 1, or 0 for a name no key has; nothing is pressed without a game.
EMSCRIPTEN_KEEPALIVE int TolvaraPressNamedKey(const char* name) {
    if (!running)
        return 1;
    return PressPageKey(name) ? 1 : 0;
}

// "Fit the window": the canvas's new drawing size in device pixels, and
// the overlays' scale for its pixel ratio (1 for none).
EMSCRIPTEN_KEEPALIVE void TolvaraResizeCanvas(int width, int height, int overlayScale) {
    OverlayScale = std::clamp(overlayScale, 1, 8);
    if (running)
        ResizeGameCanvas(width, height);
}

// The touch stick: x right, y down, each -1..1 of its travel (0, 0: let go).
EMSCRIPTEN_KEEPALIVE void TolvaraTouchStick(double x, double y) {
    if (!running)
        return;
    AddTouchPad();
    QueueMessage(PadAxisMessage(kTouchPadId, static_cast<int32_t>(PadAxis::LeftX), TouchAxis(x)));
    QueueMessage(PadAxisMessage(kTouchPadId, static_cast<int32_t>(PadAxis::LeftY), TouchAxis(y)));
}

// The touch screen's run button held (1) or let go (0).
EMSCRIPTEN_KEEPALIVE void TolvaraTouchRun(int down) {
    if (!running)
        return;
    AddTouchPad();
    QueueMessage(PadButtonMessage(down != 0 ? MessageKind::PadButtonDown : MessageKind::PadButtonUp,
                                  kTouchPadId, static_cast<int32_t>(PadButton::LeftShoulder)));
}

// A drag that looks around, as the mouse moved by (dx, dy) pixels.
EMSCRIPTEN_KEEPALIVE void TolvaraTouchLook(int dx, int dy) {
    if (running && (dx != 0 || dy != 0))
        QueueMessage(MouseMoveMessage(dx, dy));
}

// A tap's click: the left mouse button pressed and let go.
EMSCRIPTEN_KEEPALIVE void TolvaraTouchClick() {
    if (!running)
        return;
    QueueMessage(MouseButtonMessage(MessageKind::MouseDown, kMouseButtonLeft));
    QueueMessage(MouseButtonMessage(MessageKind::MouseUp, kMouseButtonLeft));
}

// A tap in edit mode at a point of the picture (across, down: fractions of
// it from the top left): the view turns to aim at what the tap landed on,
// and the click places the piece there, as a click does at the aim. Returns
// 1 when a cell is then in aim; 0 outside edit mode (nothing done) or with
// nothing in aim there (the game says so).
EMSCRIPTEN_KEEPALIVE int TolvaraTouchPlaceAt(double across, double down) {
    if (!running || !EditModeOn() || !std::isfinite(across) || !std::isfinite(down))
        return 0;
    float yaw = Yaw, pitch = Pitch;
    ViewAnglesThrough(std::clamp(across, 0.0, 1.0), std::clamp(down, 0.0, 1.0), yaw, pitch);
    TurnViewBy(yaw - Yaw, pitch - Pitch);
    QueueMessage(MouseButtonMessage(MessageKind::MouseDown, kMouseButtonLeft));
    QueueMessage(MouseButtonMessage(MessageKind::MouseUp, kMouseButtonLeft));
    return CurrentEditTarget().found ? 1 : 0;
}

// The sound off (1) or on (0), the page's sound button; -1 only asks.
// Returns whether it is off now (M in the game turns it too).
EMSCRIPTEN_KEEPALIVE int TolvaraSoundMuted(int muted) {
    if (muted >= 0)
        SetSoundMuted(muted != 0);
    return SoundMuted ? 1 : 0;
}

// Whether edit mode is on (a tap then aims and places).
EMSCRIPTEN_KEEPALIVE int TolvaraEditModeOn() {
    return running && EditModeOn() ? 1 : 0;
}

// The controls as the page's help shows them, from the game's one table in
// the page's words: JSON [{"title", "touch", "rows": [[input, action], ...]},
// ...], "touch" true for the touch screen's part.
EMSCRIPTEN_KEEPALIVE const char* TolvaraControls() {
    static std::string json;
    auto text = [](const std::string& value) {
        std::string quoted = "\"";
        for (char c : value) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return quoted + "\"";
    };
    json = "[";
    for (const ControlSection& section : ControlSections(false, ControlsFor::Page)) {
        json += (json.size() > 1 ? ",{\"title\":" : "{\"title\":") + text(section.title) +
                ",\"touch\":" + (section.touch ? "true" : "false") + ",\"rows\":[";
        for (size_t n = 0; n < section.rows.size(); ++n)
            json += (n > 0 ? ",[" : "[") + text(section.rows[n].input) + "," +
                    text(section.rows[n].action) + "]";
        json += "]}";
    }
    json += "]";
    return json.c_str();
}

// What the page's JavaScript computes with, from the game's own constants:
// JSON {"mousePixelsPerDegree": the mouse's pixels a degree of turn at
// sensitivity 1, "fieldOfView": the world's vertical field of view in
// degrees}.
EMSCRIPTEN_KEEPALIVE const char* TolvaraPageConstants() {
    static std::string json;
    std::ostringstream out;
    out << "{\"mousePixelsPerDegree\":" << kMousePixelsPerDegree
        << ",\"fieldOfView\":" << kWorldFieldOfView << "}";
    json = out.str();
    return json.c_str();
}

} // extern "C"
