// KeyCodes: the keys the program names, defined once.
//
// A key message carries two numbers (platform/Platform.h): its virtual-key
// code, which follows what the key prints under the current layout (letters
// and digits are their upper-case ASCII codes), and its scancode, the USB HID
// usage code of the key's position, the same physical key on every layout.
#pragma once

// Virtual-key codes.
constexpr int kVkBackspace = 8;
constexpr int kVkTab = 9;
constexpr int kVkEnter = 13;
constexpr int kVkShift = 16;
constexpr int kVkControl = 17;
constexpr int kVkAlt = 18;
constexpr int kVkEscape = 27;
constexpr int kVkSpace = 32;
constexpr int kVkLeft = 37;
constexpr int kVkUp = 38;
constexpr int kVkRight = 39;
constexpr int kVkDown = 40;
constexpr int kVkDelete = 46;
constexpr int kVkF1 = 112; // F1 to F12 follow on
constexpr int kVkF2 = 113;
constexpr int kVkF5 = 116;
constexpr int kVkF12 = 123;

// Scancodes: USB HID usage codes of the keys' positions.
constexpr int kScanA = 4;
constexpr int kScanD = 7;
constexpr int kScanE = 8;
constexpr int kScanM = 16;
constexpr int kScanQ = 20;
constexpr int kScanS = 22;
constexpr int kScanW = 26;
constexpr int kScanY = 28;
constexpr int kScanZ = 29;
constexpr int kScanEscape = 41;
constexpr int kScanF1 = 58;
constexpr int kScanF2 = 59;
constexpr int kScanF5 = 62;
constexpr int kScanF12 = 69;
constexpr int kScanHome = 74;
constexpr int kScanPageUp = 75;
constexpr int kScanPageDown = 78;
constexpr int kScanRight = 79;
constexpr int kScanLeft = 80;
constexpr int kScanDown = 81;
constexpr int kScanUp = 82;
constexpr int kScanLeftShift = 225;
constexpr int kScanRightShift = 229;
