// SDL key codes into the virtual-key codes the game's key table uses.
#include "platform/Platform.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

// Checks VirtualKeyFromKeycode with two tables: SDL key codes that must give a set virtual-key
// code, and keys that must give -1 because the game has no use for them.
TEST(VirtualKeyFromKeycode, MapsTheGameKeysAndLettersAndDigits) {
    // SDLK_a is 97 but must give 'A', which is 65, so a code passed straight through would fail.
    // Different keys may share one result: both Enter keys give 13 and both Ctrl keys 17.
    struct Case {
        SDL_Keycode key;
        int expected;
    } cases[] = {
        {SDLK_ESCAPE, 27}, {SDLK_LEFT, 37},     {SDLK_UP, 38},     {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},   {SDLK_a, 'A'},       {SDLK_z, 'Z'},     {SDLK_0, '0'},
        {SDLK_9, '9'},     {SDLK_SPACE, 32},    {SDLK_RETURN, 13}, {SDLK_F1, 112},
        {SDLK_F5, 116},    {SDLK_F12, 123},     {SDLK_F2, 113},    {SDLK_TAB, 9},
        {SDLK_DELETE, 46}, {SDLK_KP_ENTER, 13}, {SDLK_LCTRL, 17},  {SDLK_RCTRL, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromKeycode(c.key), c.expected) << c.key;
}

TEST(VirtualKeyFromKeycode, LeavesUnmappedKeysOutOfTheTable) {
    // Scancode-based keys carry bit 30 and would index far past 255.
    const SDL_Keycode unmapped[] = {SDLK_CAPSLOCK, SDLK_PRINTSCREEN, SDLK_KP_1,
                                    SDLK_MUTE,     0x40000000 | 500, SDLK_UNKNOWN};
    for (SDL_Keycode key : unmapped)
        EXPECT_EQ(VirtualKeyFromKeycode(key), -1) << key;
}
