// SDL events into the game window's messages, one per call.
#include "platform/Platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// SDL's event queue alone needs no display.
class PlatformMessages : public ::testing::Test {
  protected:
    // A failed ASSERT here makes gtest skip the test body, so no test pushes events into a queue
    // that was never set up.
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    // Shutting SDL down also empties its queue, so events a test leaves unread cannot turn up in
    // the next one.
    void TearDown() override { SDL_Quit(); }

    // The event starts zeroed and only the fields set here differ. SDL_PushEvent copies it into
    // the queue, so the local may go out of scope at once.
    static void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    static void PushMotion(int dx, int dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        SDL_PushEvent(&event);
    }
};

// Key, motion and key are pushed together and must come out in the same order, each with its own
// data: SDLK_UP as 38, the motion as 7 and -3.
TEST_F(PlatformMessages, OneEventIsTakenPerCall) {
    PushKey(SDL_KEYDOWN, SDLK_UP);
    PushMotion(7, -3);
    PushKey(SDL_KEYUP, SDLK_UP);

    PlatformMessage message{};
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::KeyDown);
    EXPECT_EQ(message.virtualKey, 38);
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::MouseMove);
    EXPECT_EQ(message.dx, 7);
    EXPECT_EQ(message.dy, -3);
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::KeyUp);
    EXPECT_EQ(message.virtualKey, 38);
    // Three events were pushed and three taken; on an empty queue the call returns false instead
    // of waiting.
    EXPECT_FALSE(TakeOneMessage(message));
}

// Twenty-two events go in and two messages come out. The second call has to pass over all twenty
// repeats by itself and still return the release, otherwise a held key would seem down long after
// it was let go.
TEST_F(PlatformMessages, AutoRepeatDoesNotDelayTheRelease) {
    PushKey(SDL_KEYDOWN, SDLK_UP);
    for (int i = 0; i < 20; ++i)
        PushKey(SDL_KEYDOWN, SDLK_UP, true);
    PushKey(SDL_KEYUP, SDLK_UP);

    PlatformMessage message{};
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::KeyDown);
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::KeyUp);
}

// A key without a mapping still yields a message, of kind Other, and the call returns true. False
// therefore means only that nothing was waiting, and the quit request behind the key is still
// reached.
TEST_F(PlatformMessages, UnmappedKeysAndQuitRequestsBecomeTheRightMessages) {
    PushKey(SDL_KEYDOWN, SDLK_CAPSLOCK);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    PlatformMessage message{};
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::Other);
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::Close);
}

TEST_F(PlatformMessages, MouseButtonsBecomeButtonMessagesAndOtherButtonsNone) {
    struct Case {
        Uint32 type;
        Uint8 button;
        MessageKind kind;
        int32_t mouseButton;
    } cases[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, MessageKind::MouseDown, kMouseButtonLeft},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, MessageKind::MouseUp, kMouseButtonLeft},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, MessageKind::MouseDown, kMouseButtonRight},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, MessageKind::MouseDown, kMouseButtonMiddle},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, MessageKind::Other, 0},
    };
    // All events are queued before any is read, so the second loop relies on the queue's order to
    // match each message to its case.
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = c.type;
        event.button.button = c.button;
        event.button.state = c.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    for (const Case& c : cases) {
        // A fresh message for each case keeps the button of the one before from passing as this
        // one's; the X1 case expects 0.
        PlatformMessage message{};
        ASSERT_TRUE(TakeOneMessage(message));
        EXPECT_EQ(message.kind, c.kind) << int(c.button);
        EXPECT_EQ(message.mouseButton, c.mouseButton) << int(c.button);
    }
}

} // namespace
