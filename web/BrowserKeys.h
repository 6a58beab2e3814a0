// BrowserKeys: the page's key table (web/BrowserKeys.cpp): every key the
// game takes from the browser by KeyboardEvent.code, and the keys the page's
// toolbar and touch buttons name.
#pragma once

#include <string>
#include <vector>

// A key by KeyboardEvent.code: its scancode (the USB HID usage code, as SDL
// numbers it), the virtual-key code it gives (letters and digits take theirs
// from KeyboardEvent.key, as the layout prints them) and its US label.
struct BrowserKey {
    std::string code;
    int scancode;
    int virtualKey; // kNoVirtualKey: none; kFromText: a letter or digit, from the key's text
    std::string label;
};

constexpr int kNoVirtualKey = -1;
constexpr int kFromText = 0;

// Every key: the letters, the digits, the function keys and the named ones.
const std::vector<BrowserKey>& BrowserKeys();
// The key of a KeyboardEvent.code; nullptr for one the game does not take.
const BrowserKey* BrowserKeyByCode(const std::string& code);
// The virtual-key code a key gives, text being what it printed
// (KeyboardEvent.key; empty: what a US keyboard prints).
int VirtualKeyOf(const BrowserKey& key, const char* text);

// The key a page's button names (its data-key or data-touch): a
// KeyboardEvent.code ("F5", "Escape", "Enter") or the key's US label ("S"),
// with "Ctrl" before it for Control held around it ("CtrlS", control set).
// nullptr for a name no key has.
const BrowserKey* PageKeyByName(const std::string& name, bool& control);
