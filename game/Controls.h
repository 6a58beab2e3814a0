// Controls: the player's actions and the keys and controller buttons that do
// them, in one table that the window procedure, the movement step, the help
// text and the documentation tests all read.
//
// Keys are named by position: a scancode is the USB HID usage code of a key,
// the same physical key on every layout (W walks forward on a French keyboard
// too, where it reads Z). The keys the game has always known by their
// virtual-key code (the arrows, Escape, F5, F12) count by that code as well.
// Each key's label is what a US keyboard prints on it; KeyLabel asks the
// current layout first.
//
// Owns every key, mouse and controller state of the game (Keys, ScanKeys,
// Pads, the mouse settings); the movement step writes the viewer (PosX, PosZ,
// Yaw, Pitch) through world/Viewer.
#pragma once

#include "edit/EditMode.h"
#include "platform/KeyCodes.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatformMessage;

// Key table indexed by virtual-key code (27 Escape, 37..40 arrows); true while held.
extern bool Keys[256];

// Keys by position, indexed by scancode: the USB HID usage code of the key
// (the numbers SDL's scancodes use), the same physical key on every keyboard
// layout. True while held.
constexpr int kScancodeCount = 512;
extern bool ScanKeys[kScancodeCount];

// One game controller in use. Axes (left stick x and y, right stick x and y,
// left and right trigger) run -1..1 as the controller reports them, before any
// dead zone; a stick pushed right or down is positive. Buttons are true while held.
constexpr int kPadAxisCount = 6;
constexpr int kPadButtonCount = 15;
struct TPad {
    int32_t Id; // the platform's id of the controller while it stays plugged in
    float Axes[kPadAxisCount];
    bool Buttons[kPadButtonCount];
};
// The controllers plugged in, in the order they came.
extern std::vector<TPad> Pads;

// Mouse look: MouseSensitivity 1 turns a degree for every 10 pixels, 2 twice
// as far. With InvertMouse, moving the mouse up looks down.
extern float MouseSensitivity;
extern bool InvertMouse;

// How far the last movement step's walking asked to go and how far the
// viewer went (world units): the footsteps follow what was walked.
struct WalkDone {
    float wanted = 0;
    float moved = 0;
};
WalkDone LastWalk();

// Lets go of every key and controller and puts the mouse settings back
// (MouseSensitivity 1, not inverted).
void ResetControlState();

// Mouse look by an offset in pixels, at MouseSensitivity and with InvertMouse.
// At sensitivity 1, not inverted, exactly TurnView.
void LookWithMouse(int32_t dx, int32_t dy);

enum class Action {
    WalkForward,
    WalkBack,
    StepLeft,
    StepRight,
    TurnLeft,
    TurnRight,
    LookUp,
    LookDown,
    LevelView,
    Run,
    Leave,
    ReloadLevels,
    Screenshot,
    EditMode,
    Help,
    Mute,
    Count,
};

// A set of actions, indexed by Action.
using ActionSet = std::bitset<static_cast<size_t>(Action::Count)>;

struct ActionKey {
    Action action;
    int scancode;      // the key's position (USB HID usage code)
    int virtualKey;    // the key's virtual-key code where the game has always used it, else 0
    const char* label; // what a US keyboard prints on the key
};

struct ActionButton {
    Action action;
    int button; // a PadButton
    const char* label;
};

// Every key the game answers to, in the order the help lists them.
const std::vector<ActionKey>& ActionKeys();
// Every game controller button the game answers to.
const std::vector<ActionButton>& ActionButtons();

// Where the controls are told: the desktop's game (its --help, F1, the README
// and the man page) or the page, which does a few of the keys its own way.
enum class ControlsFor { Desktop, Page };

// What an action does, as the help and the docs say it ("walk forward"), in
// the page's words where the page does it otherwise.
const char* ActionText(Action action, ControlsFor where = ControlsFor::Desktop);

// Who does an action: a key and a controller's button or stick (the tests
// hold every such action to both tables), or a key alone.
enum class ActionReach { KeyboardAndController, KeyboardOnly };
ActionReach ReachOf(Action action);

// The label of a key under the current keyboard layout, or its US label when
// the layout is not known.
std::string KeyLabel(const ActionKey& key);

// The rates of the keyboard and the sticks.
constexpr float kKeyTurnSeconds = 3.0f;            // a full turn with Q or E held
constexpr float kKeyLookDegreesPerSecond = 120.0f; // Page Up, Page Down
constexpr float kStickTurnSeconds = 2.5f; // a full turn with the right stick pushed all the way
constexpr float kStickDeadZone = 0.15f;   // of a stick's full deflection, radially
constexpr float kRunSpeed = 2.0f;         // running goes this many times as far a frame

// A stick's position (x, y in -1..1) through the radial dead zone: nothing
// within kStickDeadZone of the centre, then rising from 0 at its edge to full
// length at full deflection, in the stick's own direction.
void StickThroughDeadZone(float x, float y, float& outX, float& outY);

// True while any key or controller button of the action is held.
bool ActionHeld(Action action);

// The actions that a key or button message presses (KeyDown, PadButtonDown);
// none for other messages.
ActionSet ActionsPressedBy(const PlatformMessage& message);

// The keys of edit mode, as virtual-key codes. Ctrl+Z and Ctrl+S are their
// letter while the control key is held; the piece keys count only without it.
constexpr int kKeyEditMode = kVkF2;
constexpr int kKeyEditStorey = kVkTab;
constexpr int kKeyFirstPiece = '1'; // up to the piece table's last edit key
constexpr int kKeyPlacePiece = kVkEnter;
constexpr int kKeyClearCell = kVkDelete;
constexpr int kKeyControl = kVkControl;
constexpr int kKeyUndo = 'Z';
constexpr int kKeySave = 'S';

// A set of edit mode's commands, indexed by EditCommand.
using EditCommandSet = std::bitset<static_cast<size_t>(EditCommand::Count)>;

// The edit commands a key or mouse button message asks (KeyDown, MouseDown:
// left places, right clears); none for other messages. Reads the control
// key's state from Keys.
EditCommandSet EditCommandsPressedBy(const PlatformMessage& message);

// What one message presses: the player's actions and edit mode's commands.
struct Pressed {
    ActionSet actions;
    EditCommandSet edits;
};

// The window procedure's part, the one place a message becomes input state
// and actions: keys held by code and by position, the controllers' sticks and
// buttons, and every key let go when the window loses the focus. Returns the
// actions and edit commands the message presses (ActionsPressedBy and
// EditCommandsPressedBy, after the keys are taken).
Pressed TakeControlMessage(const PlatformMessage& message);

// One movement step from everything held: keyboard turning and looking, then
// walking with the keys (Left, Right, forward, back, as the arrows always
// did) and the left sticks, then turning and looking with the right sticks.
// The actions in alsoPressed count as held for this step (a key pressed and
// let go between two frames). Every step goes through MoveViewerBy; the
// rates take MovementFrameTime, as the arrows' steps do.
void ApplyMovement(const ActionSet& alsoPressed = ActionSet());

// Where the viewer stands and looks: what walking, turning and mouse look
// change, and so what a frame shows of the world, the minimap's arrow and
// the edit target.
struct ViewPose {
    float x, y, z, yaw, pitch;
    bool operator==(const ViewPose& other) const {
        return x == other.x && y == other.y && z == other.z && yaw == other.yaw &&
               pitch == other.pitch;
    }
    bool operator!=(const ViewPose& other) const { return !(*this == other); }
};
ViewPose CurrentViewPose();

// One row of a controls table: what to use, what it does.
struct ControlRow {
    std::string input;
    std::string action;
};

// A part of the controls: the keys and the mouse, edit mode's keys, a game
// controller's, the page's touch controls.
struct ControlSection {
    std::string title;   // as --help heads it ("In edit mode (F2):")
    std::string heading; // as the README's table heads its first column
    std::vector<ControlRow> rows;
    bool touch; // the touch screen's part: the page's alone
};

// Every control in sections, each key by its label under the current layout
// (fromLayout) or its US label, each action in where's words: what --help,
// F1, the page's help, the README and the man page all show.
std::vector<ControlSection> ControlSections(bool fromLayout,
                                            ControlsFor where = ControlsFor::Desktop);

// The touch screen's buttons of the page, by the name each shows.
struct TouchButton {
    const char* name;
    const char* text;
};
const std::vector<TouchButton>& TouchButtons();

// The controls as the help prints them: one line an action, each key by its
// label under the current layout.
std::string ControlsHelp();

// The controls as F1 shows them over the frame: one screen a section (the
// touch screen's left out), each a heading and a line a row. F1 shows the
// first, again the next, after the last none (the last says F1 closes).
std::vector<std::vector<std::string>> ControlsScreens();

// The README's controls table (Markdown) and the man page's (a tbl table),
// from the same tables with the US labels.
std::string ControlsMarkdown();
std::string ControlsManPage();
