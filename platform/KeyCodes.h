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
constexpr int kVkF1 = 112; // F1 to F12 follow on: kVkF1 + 11 is F12
constexpr int kVkF2 = 113;
constexpr int kVkF5 = 116;
constexpr int kVkF12 = 123;

// Scancodes: USB HID usage codes of the keys' positions.
constexpr int kScanA = 4;
constexpr int kScanB = 5;
constexpr int kScanC = 6;
constexpr int kScanD = 7;
constexpr int kScanE = 8;
constexpr int kScanF = 9;
constexpr int kScanG = 10;
constexpr int kScanH = 11;
constexpr int kScanI = 12;
constexpr int kScanJ = 13;
constexpr int kScanK = 14;
constexpr int kScanL = 15;
constexpr int kScanM = 16;
constexpr int kScanN = 17;
constexpr int kScanO = 18;
constexpr int kScanP = 19;
constexpr int kScanQ = 20;
constexpr int kScanR = 21;
constexpr int kScanS = 22;
constexpr int kScanT = 23;
constexpr int kScanU = 24;
constexpr int kScanV = 25;
constexpr int kScanW = 26;
constexpr int kScanX = 27;
constexpr int kScanY = 28;
constexpr int kScanZ = 29;
constexpr int kScan1 = 30; // 1 to 9 follow on, then 0
constexpr int kScan0 = 39;
constexpr int kScanEnter = 40;
constexpr int kScanEscape = 41;
constexpr int kScanBackspace = 42;
constexpr int kScanTab = 43;
constexpr int kScanSpace = 44;
constexpr int kScanMinus = 45;
constexpr int kScanEquals = 46;
constexpr int kScanLeftBracket = 47;
constexpr int kScanRightBracket = 48;
constexpr int kScanBackslash = 49;
constexpr int kScanSemicolon = 51;
constexpr int kScanApostrophe = 52;
constexpr int kScanGrave = 53;
constexpr int kScanComma = 54;
constexpr int kScanPeriod = 55;
constexpr int kScanSlash = 56;
constexpr int kScanF1 = 58; // F1 to F12 follow on: kScanF1 + 11 is F12
constexpr int kScanF2 = 59;
constexpr int kScanF5 = 62;
constexpr int kScanF12 = 69;
constexpr int kScanInsert = 73;
constexpr int kScanHome = 74;
constexpr int kScanPageUp = 75;
constexpr int kScanDelete = 76;
constexpr int kScanEnd = 77;
constexpr int kScanPageDown = 78;
constexpr int kScanRight = 79;
constexpr int kScanLeft = 80;
constexpr int kScanDown = 81;
constexpr int kScanUp = 82;
constexpr int kScanKeypadEnter = 88;
constexpr int kScanLeftControl = 224;
constexpr int kScanLeftShift = 225;
constexpr int kScanLeftAlt = 226;
constexpr int kScanRightControl = 228;
constexpr int kScanRightShift = 229;
constexpr int kScanRightAlt = 230;
