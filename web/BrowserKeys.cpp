// BrowserKeys: the keys the page takes, by KeyboardEvent.code, each with
// its scancode and virtual-key code from platform/KeyCodes.h's names and its
// US label; and the keys the page's buttons name. Portable (no emscripten):
// web/BrowserInput.cpp reads it, and test_web holds it to the page.
#include "web/BrowserKeys.h"

#include "platform/KeyCodes.h"

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds one table of keys on first use and answers lookups from it by linear search, by code
// alone or by code or label. Letters, digits and function keys are generated by adding an offset
// to the first constant of each run, so this assertion checks that each run's last constant lies
// where the offset lands; the other keys come from the fixed list below. A found key then goes to
// VirtualKeyOf, which uses the typed text only for entries marked kFromText.
static_assert(kScanZ == kScanA + 25 && kScan0 == kScan1 + 9 && kScanF12 == kScanF1 + 11 &&
                  kVkF12 == kVkF1 + 11,
              "letters, digits and function keys follow on");

// The keys that are not letters, digits or function keys.
const BrowserKey kNamedKeys[] = {
    {"Enter", kScanEnter, kVkEnter, "Return"},
    {"Escape", kScanEscape, kVkEscape, "Escape"},
    {"Backspace", kScanBackspace, kVkBackspace, "Backspace"},
    {"Tab", kScanTab, kVkTab, "Tab"},
    {"Space", kScanSpace, kVkSpace, "Space"},
    {"Minus", kScanMinus, kNoVirtualKey, "-"},
    {"Equal", kScanEquals, kNoVirtualKey, "="},
    {"BracketLeft", kScanLeftBracket, kNoVirtualKey, "["},
    {"BracketRight", kScanRightBracket, kNoVirtualKey, "]"},
    {"Backslash", kScanBackslash, kNoVirtualKey, "\\"},
    {"Semicolon", kScanSemicolon, kNoVirtualKey, ";"},
    {"Quote", kScanApostrophe, kNoVirtualKey, "'"},
    {"Backquote", kScanGrave, kNoVirtualKey, "`"},
    {"Comma", kScanComma, kNoVirtualKey, ","},
    {"Period", kScanPeriod, kNoVirtualKey, "."},
    {"Slash", kScanSlash, kNoVirtualKey, "/"},
    {"Insert", kScanInsert, kNoVirtualKey, "Insert"},
    {"Home", kScanHome, kNoVirtualKey, "Home"},
    {"PageUp", kScanPageUp, kNoVirtualKey, "PageUp"},
    {"Delete", kScanDelete, kVkDelete, "Delete"},
    {"End", kScanEnd, kNoVirtualKey, "End"},
    {"PageDown", kScanPageDown, kNoVirtualKey, "PageDown"},
    {"ArrowRight", kScanRight, kVkRight, "Right"},
    {"ArrowLeft", kScanLeft, kVkLeft, "Left"},
    {"ArrowDown", kScanDown, kVkDown, "Down"},
    {"ArrowUp", kScanUp, kVkUp, "Up"},
    {"NumpadEnter", kScanKeypadEnter, kVkEnter, "Keypad Enter"},
    {"ControlLeft", kScanLeftControl, kVkControl, "Left Ctrl"},
    {"ShiftLeft", kScanLeftShift, kVkShift, "Left Shift"},
    {"AltLeft", kScanLeftAlt, kVkAlt, "Left Alt"},
    {"ControlRight", kScanRightControl, kVkControl, "Right Ctrl"},
    {"ShiftRight", kScanRightShift, kVkShift, "Right Shift"},
    {"AltRight", kScanRightAlt, kVkAlt, "Right Alt"},
};

} // namespace

// The table is built once and never changed afterwards, so the pointers the lookups return into it
// stay valid between calls.
const std::vector<BrowserKey>& BrowserKeys() {
    static const std::vector<BrowserKey> keys = [] {
        std::vector<BrowserKey> all;
        for (int n = 0; n < 26; ++n) {
            const std::string letter(1, static_cast<char>('A' + n));
            all.push_back({"Key" + letter, kScanA + n, kFromText, letter});
        }
        for (int n = 0; n < 10; ++n) { // 1 to 9, then 0
            // The digit wraps to match the scancode order: n = 0 gives '1', n = 8 gives '9', and n
            // = 9 gives 10 % 10, '0', at kScan1 + 9, which is kScan0.
            const std::string digit(1, static_cast<char>('0' + (n + 1) % 10));
            all.push_back({"Digit" + digit, kScan1 + n, kFromText, digit});
        }
        for (int n = 0; n < 12; ++n) {
            const std::string name = "F" + std::to_string(n + 1);
            all.push_back({name, kScanF1 + n, kVkF1 + n, name});
        }
        all.insert(all.end(), std::begin(kNamedKeys), std::end(kNamedKeys));
        return all;
    }();
    return keys;
}

const BrowserKey* BrowserKeyByCode(const std::string& code) {
    for (const BrowserKey& key : BrowserKeys())
        if (key.code == code)
            return &key;
    return nullptr;
}

namespace {

// A letter's or digit's virtual-key code: what the layout prints on the key
// (KeyboardEvent.key), else what a US keyboard prints.
int LetterOrDigitCode(const BrowserKey& key, const char* text) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // Testing for the terminator first keeps an empty text from being read past its end. Only a
    // single letter or digit counts: "a" gives 'A', while "!" from a shifted 1, or a longer name,
    // falls back to the label.
    if (c != '\0' && text[1] == '\0' && std::isalnum(c) != 0)
        return std::toupper(c);
    return static_cast<unsigned char>(key.label[0]);
}

} // namespace

int VirtualKeyOf(const BrowserKey& key, const char* text) {
    // The text is read only for kFromText keys, where it must not be null.
    return key.virtualKey == kFromText ? LetterOrDigitCode(key, text) : key.virtualKey;
}

const BrowserKey* PageKeyByName(const std::string& name, bool& control) {
    // Needing more than four characters leaves a bare "Ctrl" as a plain name. "CtrlS" sets control
    // and looks up "S"; control is written even when no key is found.
    control = name.size() > 4 && name.compare(0, 4, "Ctrl") == 0;
    const std::string keyName = control ? name.substr(4) : name;
    for (const BrowserKey& key : BrowserKeys())
        if (key.code == keyName || key.label == keyName)
            return &key;
    return nullptr;
}
