// The page's key table: each KeyboardEvent.code gives the scancode and the
// virtual-key code the desktop's keys give (the USB HID usage codes and the
// virtual-key codes, spelled here as numbers, not through the names the
// table is written with), and every key a button of the page names is one
// the table has, with the codes the game answers to.
#include "web/BrowserKeys.h"

#include "tests/support/SourceFiles.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

TEST(BrowserKeys, EachCodeGivesItsScancodeVirtualKeyAndLabel) {
    const struct {
        const char* code;
        int scancode, virtualKey;
        const char* label;
    } cases[] = {
        {"KeyA", 4, 'A', "A"},
        {"KeyW", 26, 'W', "W"},
        {"KeyZ", 29, 'Z', "Z"},
        {"Digit1", 30, '1', "1"},
        {"Digit0", 39, '0', "0"},
        {"Enter", 40, 13, "Return"},
        {"Escape", 41, 27, "Escape"},
        {"Space", 44, 32, "Space"},
        {"Quote", 52, -1, "'"},
        {"F1", 58, 112, "F1"},
        {"F5", 62, 116, "F5"},
        {"F12", 69, 123, "F12"},
        {"Delete", 76, 46, "Delete"},
        {"PageDown", 78, -1, "PageDown"},
        {"ArrowUp", 82, 38, "Up"},
        {"NumpadEnter", 88, 13, "Keypad Enter"},
        {"ControlLeft", 224, 17, "Left Ctrl"},
        {"ShiftRight", 229, 16, "Right Shift"},
        {"AltRight", 230, 18, "Right Alt"},
    };
    for (const auto& c : cases) {
        const BrowserKey* key = BrowserKeyByCode(c.code);
        ASSERT_NE(key, nullptr) << c.code;
        EXPECT_EQ(key->scancode, c.scancode) << c.code;
        EXPECT_EQ(VirtualKeyOf(*key, ""), c.virtualKey) << c.code;
        EXPECT_EQ(key->label, c.label) << c.code;
    }
    EXPECT_EQ(BrowserKeyByCode("IntlBackslash"), nullptr) << "not one of the game's";
    EXPECT_EQ(BrowserKeyByCode(""), nullptr);
}

TEST(BrowserKeys, ALetterTakesItsVirtualKeyFromWhatTheLayoutPrints) {
    const BrowserKey* q = BrowserKeyByCode("KeyQ");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(VirtualKeyOf(*q, "a"), 'A') << "the key left of Z on a French keyboard";
    EXPECT_EQ(VirtualKeyOf(*q, "Q"), 'Q');
    EXPECT_EQ(VirtualKeyOf(*q, "\xC3\xA9"), 'Q') << "a letter no code names: the US one";
    const BrowserKey* f5 = BrowserKeyByCode("F5");
    ASSERT_NE(f5, nullptr);
    EXPECT_EQ(VirtualKeyOf(*f5, "a"), 116) << "a function key keeps its own";
}

TEST(BrowserKeys, NoCodeOrScancodeIsInTheTableTwice) {
    std::set<std::string> codes;
    std::set<int> scancodes;
    for (const BrowserKey& key : BrowserKeys()) {
        EXPECT_TRUE(codes.insert(key.code).second) << key.code;
        EXPECT_TRUE(scancodes.insert(key.scancode).second) << key.code;
    }
}

TEST(BrowserKeys, TheButtonsNamesGiveTheKeysTheGameAnswersTo) {
    const struct {
        const char* name;
        int virtualKey, scancode;
        bool control;
    } cases[] = {
        {"F5", 116, 62, false},    {"F12", 123, 69, false},  {"CtrlS", 'S', 22, true},
        {"Escape", 27, 41, false}, {"F2", 113, 59, false},   {"Enter", 13, 40, false},
        {"Delete", 46, 76, false}, {"CtrlZ", 'Z', 29, true}, {"M", 'M', 16, false},
    };
    for (const auto& c : cases) {
        bool control = !c.control;
        const BrowserKey* key = PageKeyByName(c.name, control);
        ASSERT_NE(key, nullptr) << c.name;
        EXPECT_EQ(VirtualKeyOf(*key, ""), c.virtualKey) << c.name;
        EXPECT_EQ(key->scancode, c.scancode) << c.name;
        EXPECT_EQ(control, c.control) << c.name;
    }
    bool control = false;
    for (const char* unknown : {"", "Ctrl", "CtrlCtrl", "Mute", "ctrls", "F13"})
        EXPECT_EQ(PageKeyByName(unknown, control), nullptr) << unknown;
}

// Every toolbar button's data-key and every touch button's data-touch (but
// the three touch.js does itself: run, help, sound) names a key: a missed or mistyped name
// fails here, not when a player taps the button.
TEST(BrowserKeys, EveryKeyThePagesButtonsNameIsInTheTable) {
    const std::string page = SourceFile("web/index.html");
    const std::regex named("data-(key|touch)=\"([^\"]*)\"");
    int buttons = 0;
    for (std::sregex_iterator at(page.begin(), page.end(), named), end; at != end; ++at) {
        const std::string name = (*at)[2];
        if ((*at)[1] == "touch" && (name == "run" || name == "help" || name == "sound"))
            continue;
        ++buttons;
        bool control = false;
        EXPECT_NE(PageKeyByName(name, control), nullptr)
            << "web/index.html: a button names " << name
            << ", which no key of web/BrowserKeys.cpp has (a KeyboardEvent.code or a label, "
               "Ctrl before it for Control)";
    }
    EXPECT_GE(buttons, 8) << "the toolbar's and the touch screen's key buttons";
}

} // namespace
