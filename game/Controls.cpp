// Controls: the table of actions, keys and controller buttons, the held
// state of each action, and the controls in words for the help and the
// docs. The movement step that reads the held state is
// game/ControlsMovement.cpp's.
#include "game/Controls.h"

#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "world/Viewer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

// Turns platform messages into game controls: tables tie actions and edit commands to keys and
// buttons, and the same tables produce the help and docs texts, so a row changed there changes
// both the behaviour and its description. TakeControlMessage records keys and pads in the globals
// below and returns what the message pressed; ActionHeld reads those globals later. Messages must
// be passed on in the order they arrive, because a letter's meaning depends on whether Ctrl was
// recorded as down before it. ControlSections gathers the tables into rows, which the help,
// screen, Markdown and man page writers each lay out in their own form.
bool Keys[256] = {};
bool ScanKeys[kScancodeCount] = {};
std::vector<TPad> Pads;
float MouseSensitivity = 1.0f;
bool InvertMouse = false;

// Forgets the connected pads too, not just what they hold: axis and button messages for a pad
// change no state until a PadAdded message lists it again.
void ResetControlState() {
    std::memset(Keys, 0, sizeof Keys);
    std::memset(ScanKeys, 0, sizeof ScanKeys);
    Pads.clear();
    MouseSensitivity = 1.0f;
    InvertMouse = false;
}

// Messages carry plain axis and button numbers that are checked against the platform's counts,
// while the tables here cast their own enumerators to the same numbers. Equal counts catch an
// enumerator added on one side, but not a changed order.
static_assert(static_cast<int>(PadAxis::Count) == kPadAxisCount,
              "a pad's axes here are the platform's");
static_assert(static_cast<int>(PadButton::Count) == kPadButtonCount,
              "a pad's buttons here are the platform's");

// A virtual key of 0 means the row matches by scancode alone, so W, A, S and D go by their place
// on the keyboard whatever letter the layout puts there. Rows with both codes match on either. An
// action may have several rows, and the order of the rows is the order of the help.
static const ActionKey kActionKeys[] = {
    {Action::WalkForward, kScanW, 0, "W"},
    {Action::WalkForward, kScanUp, kVkUp, "Up"},
    {Action::WalkBack, kScanS, 0, "S"},
    {Action::WalkBack, kScanDown, kVkDown, "Down"},
    {Action::StepLeft, kScanA, 0, "A"},
    {Action::StepLeft, kScanLeft, kVkLeft, "Left"},
    {Action::StepRight, kScanD, 0, "D"},
    {Action::StepRight, kScanRight, kVkRight, "Right"},
    {Action::TurnLeft, kScanQ, 0, "Q"},
    {Action::TurnRight, kScanE, 0, "E"},
    {Action::LookUp, kScanPageUp, 0, "PageUp"},
    {Action::LookDown, kScanPageDown, 0, "PageDown"},
    {Action::LevelView, kScanHome, 0, "Home"},
    {Action::Run, kScanLeftShift, 0, "Left Shift"},
    {Action::Run, kScanRightShift, 0, "Right Shift"},
    {Action::Leave, kScanEscape, kVkEscape, "Escape"},
    {Action::ReloadLevels, kScanF5, kVkF5, "F5"},
    {Action::Screenshot, kScanF12, kVkF12, "F12"},
    {Action::EditMode, kScanF2, kVkF2, "F2"},
    {Action::Help, kScanF1, kVkF1, "F1"},
    {Action::Mute, kScanM, 0, "M"},
};

static constexpr int Button(PadButton button) {
    return static_cast<int>(button);
}

// ActionHeld uses these numbers as indexes into a pad's buttons without a range check, so a row
// must name a real button. Labels start in lower case where they are words, since they may stand
// in the middle of a list; ControllerRows raises the first letter of the row.
static const ActionButton kActionButtons[] = {
    {Action::WalkForward, Button(PadButton::DPadUp), "D-pad up"},
    {Action::WalkBack, Button(PadButton::DPadDown), "D-pad down"},
    {Action::StepLeft, Button(PadButton::DPadLeft), "D-pad left"},
    {Action::StepRight, Button(PadButton::DPadRight), "D-pad right"},
    {Action::LevelView, Button(PadButton::RightStick), "right stick click"},
    {Action::Run, Button(PadButton::LeftShoulder), "LB"},
    {Action::Run, Button(PadButton::RightShoulder), "RB"},
    {Action::Run, Button(PadButton::LeftStick), "left stick click"},
    {Action::Leave, Button(PadButton::Back), "Back"},
    {Action::Mute, Button(PadButton::Y), "Y"},
};

// The table is copied into the vector on the first call, and later calls return the same vector,
// so callers may keep the reference.
const std::vector<ActionKey>& ActionKeys() {
    static const std::vector<ActionKey> keys(std::begin(kActionKeys), std::end(kActionKeys));
    return keys;
}

const std::vector<ActionButton>& ActionButtons() {
    static const std::vector<ActionButton> buttons(std::begin(kActionButtons),
                                                   std::end(kActionButtons));
    return buttons;
}

namespace {

// What an action does, as the help and the docs say it, where the page
// does it otherwise (the browser keeps Escape for the pointer lock first,
// F12 downloads, F1 shows a panel) as the page's help says it, and whether a
// controller does it too.
struct ActionWords {
    Action action;
    const char* text;
    const char* pageText; // nullptr: the page's words are the same
    ActionReach reach;
};

// Also given to turning and looking up or down, which have no row in kActionButtons: on a
// controller the right stick does them.
constexpr ActionReach kBoth = ActionReach::KeyboardAndController;
// The author's keys: reloading, screenshots and building want a keyboard.
constexpr ActionReach kKeyboard = ActionReach::KeyboardOnly;

// Looked up by action, so the order of the rows is free. The assertion below compares just the
// number of rows, so each action needs exactly one: a doubled row could hide a forgotten one,
// whose text would then come out empty.
const ActionWords kActionWords[] = {
    {Action::WalkForward, "walk forward", nullptr, kBoth},
    {Action::WalkBack, "walk back", nullptr, kBoth},
    {Action::StepLeft, "step left", nullptr, kBoth},
    {Action::StepRight, "step right", nullptr, kBoth},
    {Action::TurnLeft, "turn left", nullptr, kBoth},
    {Action::TurnRight, "turn right", nullptr, kBoth},
    {Action::LookUp, "look up", nullptr, kBoth},
    {Action::LookDown, "look down", nullptr, kBoth},
    {Action::LevelView, "look straight ahead again", nullptr, kBoth},
    {Action::Run, "run, twice as fast, while held", nullptr, kBoth},
    {Action::Leave, "leave the game", "free the mouse; with the mouse free, leave the game", kBoth},
    {Action::ReloadLevels, "read the level files again (you stay put)", nullptr, kKeyboard},
    {Action::Screenshot, "save a screenshot in your pictures folder",
     "download a screenshot (a PNG file)", kKeyboard},
    {Action::EditMode, "edit mode on or off (building the town)", nullptr, kKeyboard},
    {Action::Help, "show the controls, then the next part", "show or hide the controls", kKeyboard},
    {Action::Mute, "sound off, or on again", nullptr, kBoth},
};
static_assert(std::size(kActionWords) == static_cast<size_t>(Action::Count),
              "words for every action");

} // namespace

// The page's words are used when they are asked for and the row has some. For Leave the page gets
// the text about freeing the mouse and the game gets "leave the game"; for Run, whose page text is
// null, both get the same.
const char* ActionText(Action action, ControlsFor where) {
    for (const ActionWords& words : kActionWords)
        if (words.action == action)
            return where == ControlsFor::Page && words.pageText ? words.pageText : words.text;
    return "";
}

ActionReach ReachOf(Action action) {
    for (const ActionWords& words : kActionWords)
        if (words.action == action)
            return words.reach;
    return ActionReach::KeyboardAndController;
}

// Asks the platform for the key's name on the current layout and falls back on the table's label
// when it has none, so the help does not show a blank key.
std::string KeyLabel(const ActionKey& key) {
    std::string name = KeyName(key.scancode);
    return name.empty() ? key.label : name;
}

// ---- Held state ------------------------------------------------------------

static bool KeyHeld(const ActionKey& key) {
    // The tests for above 0 matter: TakeControlMessage stores virtual key 0 like any other, so
    // without them a key that reports no virtual key would seem to hold W, whose row has 0 there.
    return (key.virtualKey > 0 && key.virtualKey < 256 && Keys[key.virtualKey]) ||
           (key.scancode > 0 && key.scancode < kScancodeCount && ScanKeys[key.scancode]);
}

// One held key or button is enough, on whichever pad. With W and Up both down, letting go of one
// keeps the player walking until the other is released too.
bool ActionHeld(Action action) {
    for (const ActionKey& key : kActionKeys)
        if (key.action == action && KeyHeld(key))
            return true;
    for (const ActionButton& button : kActionButtons)
        if (button.action == action)
            for (const TPad& pad : Pads)
                if (pad.Buttons[button.button])
                    return true;
    return false;
}

// A letter pressed with Ctrl held is a shortcut (Ctrl+S saves, Ctrl+Z undoes),
// not a step: S must not walk the author back while the level is saved.
static bool IsShortcut(const PlatformMessage& message) {
    // Limited to KeyDown so that the release of a letter still reaches ScanKeys while Ctrl is
    // down. The range test relies on the letters' scancodes from kScanA to kScanZ standing in one
    // run.
    return message.kind == MessageKind::KeyDown && Keys[kVkControl] && message.scancode >= kScanA &&
           message.scancode <= kScanZ;
}

// Tells what the message itself presses, unlike ActionHeld, which tells what is down now. It still
// reads Keys, through IsShortcut, to learn whether Ctrl is held.
ActionSet ActionsPressedBy(const PlatformMessage& message) {
    ActionSet pressed;
    if (message.kind == MessageKind::KeyDown && !IsShortcut(message)) {
        // Codes of 0 are skipped on the table's side; otherwise a message without a virtual key
        // would match every row that has none. A key that matches by both codes sets the same bit
        // twice, which counts as one press.
        for (const ActionKey& key : kActionKeys)
            if ((key.scancode != 0 && key.scancode == message.scancode) ||
                (key.virtualKey != 0 && key.virtualKey == message.virtualKey))
                pressed.set(static_cast<size_t>(key.action));
    } else if (message.kind == MessageKind::PadButtonDown) {
        // The pad's id plays no part here, so the button counts from whichever controller sent it.
        for (const ActionButton& button : kActionButtons)
            if (button.button == message.padButton)
                pressed.set(static_cast<size_t>(button.action));
    }
    return pressed;
}

namespace {

// Whether an edit key counts with the control key held, without it, or either way.
enum class WithControl { Either, Without, With };

struct EditKey {
    EditCommand command;
    // Edit keys match by virtual key alone, so Ctrl+Z and Ctrl+S follow the letter of the layout,
    // while the walking keys follow the place on the keyboard.
    int virtualKey;
    WithControl control;
    const char* label; // as the help names it
};

// The piece keys' labels: the digit keys '1' up.
constexpr const char* kPieceKeyLabels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
// EditKeysInOrder takes one label for each piece, and builds the piece's character as '1' plus its
// index, which stays a single digit up to nine pieces.
static_assert(kMostPiecesPerFile <= static_cast<int>(std::size(kPieceKeyLabels)));

// Edit mode's keys in the order the help lists them: a piece key for each
// edit key of the piece table (world/Grid.h) after Tab.
constexpr size_t kEditKeyCount = static_cast<size_t>(EditCommand::Count);
// Runs at compile time. The array is sized by the number of edit commands and filled in order, so
// the rows must come out at exactly that number: with four pieces, 2 rows before them, 4 for them
// and 4 after make 10.
constexpr std::array<EditKey, kEditKeyCount> EditKeysInOrder() {
    std::array<EditKey, kEditKeyCount> keys{};
    size_t at = 0;
    keys[at++] = {EditCommand::ToggleEditMode, kKeyEditMode, WithControl::Either, "F2"};
    keys[at++] = {EditCommand::SwitchStorey, kKeyEditStorey, WithControl::Either, "Tab"};
    // Character, virtual key and label all advance together: n = 0 gives '1', kKeyFirstPiece and
    // "1"; n = 2 gives '3', kKeyFirstPiece + 2 and "3". Ctrl with a digit chooses nothing.
    for (int n = 0; n < kMostPiecesPerFile; ++n)
        keys[at++] = {ChoosePieceCommand(static_cast<char>('1' + n)), kKeyFirstPiece + n,
                      WithControl::Without, kPieceKeyLabels[n]};
    keys[at++] = {EditCommand::PlacePiece, kKeyPlacePiece, WithControl::Either, "Return"};
    keys[at++] = {EditCommand::ClearCell, kKeyClearCell, WithControl::Either, "Delete"};
    keys[at++] = {EditCommand::Undo, kKeyUndo, WithControl::With, "Ctrl+Z"};
    keys[at++] = {EditCommand::Save, kKeySave, WithControl::With, "Ctrl+S"};
    // Reaching the throw while a constant is being computed is a compile error, so a command added
    // without a key stops the build rather than leaving an empty row at the end.
    return at == kEditKeyCount ? keys : throw "one key for every edit command";
}
constexpr std::array<EditKey, kEditKeyCount> kEditKeys = EditKeysInOrder();

struct EditMouseButton {
    EditCommand command;
    int32_t button;
    const char* label;
};

const EditMouseButton kEditMouseButtons[] = {
    {EditCommand::PlacePiece, kMouseButtonLeft, "left click"},
    {EditCommand::ClearCell, kMouseButtonRight, "right click"},
};

// What an edit command does, as the help says it.
const char* EditCommandText(EditCommand command) {
    // Piece commands are answered before the switch, all with the same words. EditRows merges
    // commands by their text, and this is what puts the piece keys on one row.
    if (EditKeyOf(command) != '\0')
        return "choose the piece to place";
    switch (command) {
    case EditCommand::SwitchStorey:
        return "the other storey (Level.dat, Level2.dat)";
    case EditCommand::PlacePiece:
        return "place the piece in the cell in aim";
    case EditCommand::ClearCell:
        return "clear the cell in aim";
    case EditCommand::Undo:
        return "undo the last edit";
    case EditCommand::Save:
        return "save the level files";
    // The empty text makes EditRows leave the command out; F2 is already described among the
    // keyboard's actions.
    case EditCommand::ToggleEditMode:
    case EditCommand::ChoosePiece1: // as every piece key, above
    case EditCommand::Count:
        break;
    }
    return "";
}

// The page's touch screen: a stick, a drag, a tap and its buttons.
const TouchButton kTouchButtons[] = {
    {"Run", "run, twice as fast (again: walk)"},
    {"Edit", "edit mode on or off (building the town)"},
    {"Place", "place the piece in the cell in aim"},
    {"Remove", "clear the cell in aim"},
    {"Undo", "undo the last edit"},
    {"Save", "save the level files"},
    {"Sound", "sound off, or on again"},
    {"Help", "show the controls"},
};

} // namespace

// Whether edit mode is on is not looked at, so the caller decides if the commands count. A mouse
// button gives its command whatever Ctrl does.
EditCommandSet EditCommandsPressedBy(const PlatformMessage& message) {
    EditCommandSet pressed;
    if (message.kind == MessageKind::KeyDown) {
        // With Ctrl down, S matches Save because both sides of the comparison are true; plain S
        // gives false against true and saves nothing. For a piece key, which wants no Ctrl, the
        // outcome is the other way round.
        const bool control = Keys[kKeyControl];
        for (const EditKey& key : kEditKeys)
            if (key.virtualKey == message.virtualKey &&
                (key.control == WithControl::Either ||
                 control == (key.control == WithControl::With)))
                pressed.set(static_cast<size_t>(key.command));
    } else if (message.kind == MessageKind::MouseDown) {
        for (const EditMouseButton& button : kEditMouseButtons)
            if (button.button == message.mouseButton)
                pressed.set(static_cast<size_t>(button.command));
    }
    return pressed;
}

// The pointer leads into Pads, so adding or removing a pad can make it dangle; use it at once and
// do not store it.
static TPad* FindPad(int32_t id) {
    for (TPad& pad : Pads)
        if (pad.Id == id)
            return &pad;
    return nullptr;
}

// Updates the held state first and then works out the presses from the same message. Codes outside
// the arrays are dropped from the held state, but the message is still matched against the tables.
Pressed TakeControlMessage(const PlatformMessage& message) {
    switch (message.kind) {
    case MessageKind::KeyDown:
    case MessageKind::KeyUp:
        if (message.virtualKey >= 0 && message.virtualKey < 256)
            Keys[message.virtualKey] = message.kind == MessageKind::KeyDown;
        // A shortcut's letter is skipped, not stored as released: if S was down before Ctrl, it
        // stays held through repeated key messages until its KeyUp. That KeyUp is no shortcut, so
        // it clears the entry even with Ctrl down, and S cannot stick.
        if (message.scancode > 0 && message.scancode < kScancodeCount && !IsShortcut(message))
            ScanKeys[message.scancode] = message.kind == MessageKind::KeyDown;
        break;
    case MessageKind::Focus:
        // The releases may go to another window, which would leave the player walking on. Pads are
        // left as they are.
        if (!message.focused) { // keys held when the focus went are let go
            for (bool& key : Keys)
                key = false;
            for (bool& key : ScanKeys)
                key = false;
        }
        break;
    case MessageKind::PadAdded:
        // A pad announced twice keeps its one entry and whatever it holds. A new one starts with
        // its sticks centred and no button down.
        if (FindPad(message.pad) == nullptr)
            Pads.push_back(TPad{message.pad, {}, {}});
        break;
    case MessageKind::PadRemoved:
        // Whatever it held is let go with it.
        Pads.erase(std::remove_if(Pads.begin(), Pads.end(),
                                  [&](const TPad& pad) { return pad.Id == message.pad; }),
                   Pads.end());
        break;
    case MessageKind::PadAxis:
        // Scales a signed 16-bit position to -1 to 1: 16384 becomes about 0.5. The lowest value,
        // -32768, would come to slightly less than -1, hence the clamp. No dead zone is taken off
        // here, so a stick's small drift is stored too.
        if (TPad* pad = FindPad(message.pad);
            pad != nullptr && message.padAxis >= 0 && message.padAxis < kPadAxisCount)
            pad->Axes[message.padAxis] =
                std::clamp(static_cast<float>(message.axisPosition) / 32767.0f, -1.0f, 1.0f);
        break;
    case MessageKind::PadButtonDown:
    case MessageKind::PadButtonUp:
        // The button number comes from the message and is used as an index, so it is checked
        // first; a message for a pad not in Pads changes nothing here.
        if (TPad* pad = FindPad(message.pad);
            pad != nullptr && message.padButton >= 0 && message.padButton < kPadButtonCount)
            pad->Buttons[message.padButton] = message.kind == MessageKind::PadButtonDown;
        break;
    default:
        break;
    }
    return {ActionsPressedBy(message), EditCommandsPressedBy(message)};
}

// ---- The controls in words -------------------------------------------------

// The actions in the order of the key table, each once.
static std::vector<Action> ActionsInOrder() {
    // An action takes its place from its first key row, so Run appears once although both Shift
    // keys have rows. The second loop adds actions that have a button but no key, after all the
    // others.
    std::vector<Action> order;
    for (const ActionKey& key : kActionKeys)
        if (std::find(order.begin(), order.end(), key.action) == order.end())
            order.push_back(key.action);
    for (const ActionButton& button : kActionButtons)
        if (std::find(order.begin(), order.end(), button.action) == order.end())
            order.push_back(button.action);
    return order;
}

// "A", "A or B", "A, B or C".
static std::string OrList(const std::vector<std::string>& items) {
    std::string text;
    for (size_t n = 0; n < items.size(); ++n) {
        // The separator goes before an item, and the last one gets " or ". Of three items, the
        // second is preceded by ", " (1 + 1 is not 3) and the third by " or " (2 + 1 is 3). A
        // single item gets none, and an empty list gives an empty text.
        if (n > 0)
            text += n + 1 == items.size() ? " or " : ", ";
        text += items[n];
    }
    return text;
}

// With fromLayout the names come from the keyboard in use; without it they are the table's own, so
// the text does not depend on the machine that produces it.
static std::vector<std::string> KeyLabels(Action action, bool fromLayout) {
    std::vector<std::string> labels;
    for (const ActionKey& key : kActionKeys)
        if (key.action == action)
            labels.push_back(fromLayout ? KeyLabel(key) : key.label);
    return labels;
}

// Empty for an action without a button, which ControllerRows takes as the sign to leave the row
// out.
static std::vector<std::string> ButtonLabels(Action action) {
    std::vector<std::string> labels;
    for (const ActionButton& button : kActionButtons)
        if (button.action == action)
            labels.push_back(button.label);
    return labels;
}

static const char* const kMouseText = "look around";
static const char* const kLeftStickText = "walk, as fast as the stick is pushed";
static const char* const kRightStickText = "turn and look around";

// The mouse is bound to no action in the tables, so its row is put in by hand. The others join all
// keys of an action: WalkForward, with the table's labels, gives "W or Up" and "walk forward".
static std::vector<ControlRow> KeyboardRows(bool fromLayout, ControlsFor where) {
    std::vector<ControlRow> rows{{"Mouse", kMouseText}};
    for (Action action : ActionsInOrder()) {
        std::vector<std::string> labels = KeyLabels(action, fromLayout);
        if (!labels.empty())
            rows.push_back({OrList(labels), ActionText(action, where)});
    }
    return rows;
}

// Edit mode's keys and mouse buttons, a row for each thing they do (the
// four piece keys on one); F2 is the keyboard's.
static std::vector<ControlRow> EditRows() {
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> labels;
    // texts and labels run in parallel: labels[n] holds the keys for texts[n], so both must grow
    // together. PlacePiece comes first from the keyboard and again from the mouse; the second time
    // its text is found, and the row becomes "Return or left click".
    auto add = [&](EditCommand command, const char* label) {
        const std::string text = EditCommandText(command);
        if (text.empty())
            return;
        const auto at = std::find(texts.begin(), texts.end(), text);
        if (at == texts.end()) {
            texts.push_back(text);
            labels.push_back({label});
        } else {
            labels[static_cast<size_t>(at - texts.begin())].push_back(label);
        }
    };
    // Keys go in before mouse buttons, which fixes both the order of the rows and the order of the
    // names within a row.
    for (const EditKey& key : kEditKeys)
        add(key.command, key.label);
    for (const EditMouseButton& button : kEditMouseButtons)
        add(button.command, button.label);
    std::vector<ControlRow> rows;
    for (size_t n = 0; n < texts.size(); ++n)
        rows.push_back({OrList(labels[n]), texts[n]});
    return rows;
}

static std::vector<ControlRow> ControllerRows() {
    // The sticks are axes and have no row in kActionButtons, so they are described here.
    std::vector<ControlRow> rows{{"Left stick", kLeftStickText}, {"Right stick", kRightStickText}};
    for (Action action : ActionsInOrder()) {
        std::vector<std::string> labels = ButtonLabels(action);
        if (!labels.empty()) {
            // Changes a copy, not the table: "right stick click" becomes "Right stick click",
            // while in "LB, RB or left stick click" the later words stay small. The label must not
            // be empty. The cast to unsigned char is needed because toupper is undefined for
            // negative values other than EOF.
            labels[0][0] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(labels[0][0])));
            rows.push_back({OrList(labels), ActionText(action)});
        }
    }
    return rows;
}

const std::vector<TouchButton>& TouchButtons() {
    static const std::vector<TouchButton> buttons(std::begin(kTouchButtons),
                                                  std::end(kTouchButtons));
    return buttons;
}

// Gestures come first, then a row for each button of the page, such as "Run button".
static std::vector<ControlRow> TouchRows() {
    std::vector<ControlRow> rows{{"Left thumb", "walk: a stick where it lands"},
                                 {"Drag on the right half", kMouseText},
                                 {"Tap, in edit mode", "aim there and place the piece"}};
    for (const TouchButton& button : kTouchButtons)
        rows.push_back({std::string(button.name) + " button", button.text});
    return rows;
}

// The order here is the order in every text made from it. fromLayout and where affect the keyboard
// section alone, apart from the first title. The last value of a section marks it as touch, which
// ControlsScreens uses to leave it out.
std::vector<ControlSection> ControlSections(bool fromLayout, ControlsFor where) {
    return {{fromLayout ? "Controls (keys by their place on this keyboard):" : "Controls:",
             "Key or mouse", KeyboardRows(fromLayout, where), false},
            {"In edit mode (F2):", "Edit mode key or mouse", EditRows(), false},
            {"With a game controller:", "Game controller", ControllerRows(), false},
            {"On a touch screen (in the page):", "Touch (in the page)", TouchRows(), true}};
}

std::string ControlsHelp() {
    std::string text;
    constexpr size_t kColumn = 26; // where the actions start
    for (const ControlSection& section : ControlSections(true)) {
        text += (text.empty() ? "" : "\n") + section.title + "\n";
        for (const ControlRow& row : section.rows) {
            std::string line = "  " + row.input;
            // At least two blanks must separate the columns, so an indented input of up to 24
            // characters fits. "Drag on the right half" makes exactly 24 and stays on the line;
            // "LB, RB or left stick click" makes 28, so its action goes below, indented to the
            // same column.
            if (line.size() + 2 > kColumn)
                line += "\n" + std::string(kColumn, ' '); // the action on a line of its own
            else
                line.resize(kColumn, ' ');
            text += line + row.action + "\n";
        }
    }
    return text;
}

// Sections are filtered before any screen is built, because each heading shows the total: with
// touch left out of the four sections, the second reads "Edit mode key or mouse (2/3, F1: next)".
std::vector<std::vector<std::string>> ControlsScreens() {
    std::vector<std::vector<std::string>> screens;
    std::vector<ControlSection> sections;
    // The sections belong to a temporary list made for this loop, so they can be moved out instead
    // of copied.
    for (ControlSection& section : ControlSections(true))
        if (!section.touch)
            sections.push_back(std::move(section));
    for (const ControlSection& section : sections) {
        // F1 on the last screen takes the help away.
        const bool last = screens.size() + 1 == sections.size();
        std::vector<std::string> lines{section.heading + " (" + std::to_string(screens.size() + 1) +
                                       "/" + std::to_string(sections.size()) +
                                       (last ? ", F1: close)" : ", F1: next)")};
        for (const ControlRow& row : section.rows)
            lines.push_back(row.input + ": " + row.action);
        screens.push_back(lines);
    }
    return screens;
}

// Writes one table for each section, with a blank line between them so that they stay separate.
// Texts go in unescaped, so a label or an action containing "|" would split its cell.
std::string ControlsMarkdown() {
    std::string text;
    for (const ControlSection& section : ControlSections(false)) {
        text += (text.empty() ? "| " : "\n| ") + section.heading + " | Action |\n|---|---|\n";
        for (const ControlRow& row : section.rows)
            text += "| " + row.input + " | " + row.action + " |\n";
    }
    return text;
}

// Writes tbl tables for a man page: "l l." asks for two left-aligned columns, and a tab parts the
// cells. Texts are not escaped, so an input must not start with a dot or an apostrophe, which roff
// reads as a request, and must not contain a tab.
std::string ControlsManPage() {
    std::string text;
    for (const ControlSection& section : ControlSections(false)) {
        // Nothing has been written yet for the first section, so its title is left out and the
        // text begins directly with the table.
        if (!text.empty())
            text += ".PP\n" + section.title + "\n";
        text += ".TS\nl l.\n";
        for (const ControlRow& row : section.rows)
            text += row.input + "\t" + row.action + "\n";
        text += ".TE\n";
    }
    return text;
}
