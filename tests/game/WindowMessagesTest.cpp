// The game window's messages: key table, mouse look, size and close.
#include "game/Controls.h"
#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/Projection.h"
#include "platform/Platform.h"
#include "tests/support/GLTest.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <cmath>

namespace {

using WindowMessages = GLTest;

// Feeds single messages straight to GameWndProc and checks the state they leave behind: the key
// table, view angles, message queue, client size, GL viewport and projection. No frame or game
// cycle is run, so each result comes from the handler alone.
TEST_F(WindowMessages, KeysAreHeldFromKeyDownToKeyUp) {
    GameWndProc(KeyMessage(MessageKind::KeyDown, 38, 0));
    EXPECT_TRUE(Keys[38]);
    GameWndProc(KeyMessage(MessageKind::KeyDown, 27, 0));
    EXPECT_TRUE(Keys[27]);
    GameWndProc(KeyMessage(MessageKind::KeyUp, 38, 0));
    EXPECT_FALSE(Keys[38]);
    EXPECT_TRUE(Keys[27]);
}

TEST_F(WindowMessages, KeyCodesOutsideTheTableAreIgnored) {
    // One below the first index, one past the last, and one far beyond; the loop below then shows
    // that no entry was touched.
    for (int code : {-1, 256, 1 << 30}) {
        GameWndProc(KeyMessage(MessageKind::KeyDown, code, 0));
        GameWndProc(KeyMessage(MessageKind::KeyUp, code, 0));
    }
    for (bool held : Keys)
        EXPECT_FALSE(held);
}

TEST_F(WindowMessages, MouseMotionTurnsTheView) {
    // Ten pixels make one degree, and the sign carries over.
    GameWndProc(MouseMoveMessage(50, -30));
    EXPECT_FLOAT_EQ(Yaw, 5.0f);
    EXPECT_FLOAT_EQ(Pitch, -3.0f);
}

TEST_F(WindowMessages, ACloseRequestQueuesAQuitAndLeavesTheWindowAlone) {
    GameWndProc(PlatformMessage(MessageKind::Close));
    PlatformMessage next{};
    // The handler only queues the quit, so it has to be taken from the queue to be seen.
    ASSERT_TRUE(TakeOneMessage(next));
    EXPECT_EQ(next.kind, MessageKind::Quit);
}

TEST_F(WindowMessages, SizeSetsTheClientSizeViewportAndPerspective) {
    GameWndProc(SizeMessage(320, 200));
    EXPECT_EQ(ScreenWidth, 320);
    EXPECT_EQ(ScreenHeight, 200);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    const float* projection = ProjectionMatrix().m;
    // 45 degrees vertically: m[5] = cot(22.5), m[0] = m[5] / aspect.
    EXPECT_NEAR(projection[5], 1.0 / std::tan(M_PI / 8), 1e-4);
    // At 320 x 200 this is about 2.414 * 200 / 320 = 1.509. Multiplying first keeps it in floating
    // point; 200 / 320 alone would be integer 0.
    EXPECT_NEAR(projection[0], projection[5] * 200 / 320, 1e-4);
}

TEST_F(WindowMessages, AMinimisedWindowOfHeightZeroDoesNotStopTheGame) {
    // Width over height has no finite value here; the normal size sent last shows that later
    // messages still take effect.
    GameWndProc(SizeMessage(640, 0));
    EXPECT_EQ(ScreenHeight, 0);
    GameWndProc(SizeMessage(0, 0));
    GameWndProc(SizeMessage(640, 480));
    EXPECT_EQ(ScreenHeight, 480);
}

} // namespace
