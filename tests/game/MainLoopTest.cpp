// The main loop's cycles fed by a fake message source: every pending message
// is handled before the frame, Escape and a close request end the game in the
// cycle they arrive in, and a tapped arrow still moves the viewer.
#include "game/Controls.h"
#include "game/GameRuntime.h"
#include "gfx/Projection.h"
#include "platform/Platform.h"
#include "tests/support/FakeMessages.h"
#include "tests/support/GLTest.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kEscape = 27;
constexpr int kUp = 38;
// The frame time each cycle's movement step starts from: half a unit a step.
constexpr float kFrameTime = 40.0f;
constexpr float kStep = kFrameTime / 80.0f;

using Messages = std::vector<PlatformMessage>;

// What the window system has queued by the start of the current cycle.
std::deque<PlatformMessage>& pending = FakeMessages();

Messages Motions(int count, int dx) {
    return Messages(static_cast<size_t>(count), MouseMoveMessage(dx, 0));
}

Messages operator+(Messages first, const Messages& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

PlatformMessage KeyDown(int code) {
    return KeyMessage(MessageKind::KeyDown, code, 0);
}
PlatformMessage KeyUp(int code) {
    return KeyMessage(MessageKind::KeyUp, code, 0);
}
// A key by its position: the virtual-key code it types, and its scancode.
constexpr int kScanW = 26, kScanLeftShift = 225;
PlatformMessage KeyDownAt(int code, int scancode) {
    return KeyMessage(MessageKind::KeyDown, code, scancode);
}
PlatformMessage KeyUpAt(int code, int scancode) {
    return KeyMessage(MessageKind::KeyUp, code, scancode);
}
PlatformMessage PadPress(MessageKind kind, PadButton button) {
    return PadButtonMessage(kind, 1, static_cast<int>(button));
}

class MainLoopTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        SetMessageSource(TakeFakeMessage);
    }
    void TearDown() override {
        // Nothing left over for the next test, the platform's own queue included.
        pending.clear();
        PlatformMessage leftover{};
        while (TakeOneMessage(leftover)) {
        }
        SetMessageSource(nullptr);
        GLTest::TearDown();
    }
};

TEST_F(MainLoopTest, EachCycleHandlesEveryPendingMessageBeforeItsFrame) {
    struct Case {
        const char* what;
        std::vector<Messages> cycles; // what is pending at the start of each cycle
        int endsAfterCycle;           // 0: still running after the last one
        float yaw;                    // degrees, 10 pixels of motion each
        int stepsForward;             // movement steps of the viewer, toward -Z
        int width;                    // the client width after the last cycle
    } cases[] = {
        {"a burst of motions, then Escape",
         {Motions(200, 1) + Messages{KeyDown(kEscape)}},
         1,
         20.0f,
         0,
         640},
        {"Escape pressed and released in one cycle",
         {Messages{KeyDown(kEscape), KeyUp(kEscape)}},
         1,
         0.0f,
         0,
         640},
        {"motions over two cycles, then Escape",
         {Motions(30, 2), Motions(20, -1) + Messages{KeyDown(kEscape)}},
         2,
         4.0f,
         0,
         640},
        {"a tap of Up in one cycle moves one step",
         {Messages{KeyDown(kUp), KeyUp(kUp)}, {}},
         0,
         0.0f,
         1,
         640},
        {"Up held over two cycles moves a step in each",
         {Messages{KeyDown(kUp)}, {}, Messages{KeyUp(kUp)}, {}},
         0,
         0.0f,
         2,
         640},
        {"a tap of the W key, typing Z on this layout, moves one step",
         {Messages{KeyDownAt('Z', kScanW), KeyUpAt('Z', kScanW)}, {}},
         0,
         0.0f,
         1,
         640},
        {"Shift and W tapped together run two steps",
         {Messages{KeyDownAt(16, kScanLeftShift), KeyDownAt('W', kScanW), KeyUpAt('W', kScanW),
                   KeyUpAt(16, kScanLeftShift)}},
         0,
         0.0f,
         2,
         640},
        {"a controller's Back pressed and released in one cycle",
         {Messages{PadMessage(MessageKind::PadAdded, 1),
                   PadPress(MessageKind::PadButtonDown, PadButton::Back),
                   PadPress(MessageKind::PadButtonUp, PadButton::Back)}},
         1,
         0.0f,
         0,
         640},
        {"a close request among motions",
         {Motions(50, 1) + Messages{PlatformMessage(MessageKind::Close)} + Motions(50, 1)},
         1,
         5.0f,
         0,
         640},
        {"a size change among motions",
         {Motions(100, 1) + Messages{SizeMessage(320, 200)} + Motions(100, 1), {}},
         0,
         20.0f,
         0,
         320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorldState();
        SizeWindow(640, 480);
        PlaceViewer(20, 20);
        int endedAfter = 0;
        float stepsForward = 0.0f;
        for (size_t cycle = 0; cycle < c.cycles.size() && endedAfter == 0; ++cycle) {
            pending.assign(c.cycles[cycle].begin(), c.cycles[cycle].end());
            FrameTime = kFrameTime;
            const float startZ = PosZ;
            if (RunGameCycle())
                endedAfter = static_cast<int>(cycle) + 1;
            // Facing -Z, a step forward adds to PosZ.
            stepsForward += (PosZ - startZ) / kStep;
        }
        EXPECT_EQ(endedAfter, c.endsAfterCycle);
        EXPECT_NEAR(Yaw, c.yaw, 1e-3);
        EXPECT_NEAR(stepsForward, static_cast<float>(c.stepsForward), 1e-3);
        EXPECT_EQ(ScreenWidth, c.width);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        // A tap leaves no key held behind it.
        EXPECT_FALSE(Keys[kUp]);
        EXPECT_FALSE(ScanKeys[kScanW]);
    }
}

} // namespace
