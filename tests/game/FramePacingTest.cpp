// Frame pacing on a fake clock: the limiter's deadlines, the main loop's
// cycles while the window is shown, hidden or without the keyboard focus, and
// a still picture: no frame while nothing changes, one for each change.
#include "game/Controls.h"
#include "edit/EditMode.h"
#include "game/FramePacing.h"
#include "game/GameRuntime.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "tests/support/FakeMessages.h"
#include "tests/support/GLTest.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000; // nanoseconds
// How long a wait without a timeout lasts when no message comes during it:
// the player stands still that long.
constexpr int64_t kStandingStill = 10000 * kMs;

// The fake clock: time moves only when the code under test sleeps or waits,
// or when a test says the frame's work took so long.
struct FakeClock {
    int64_t now = 1000 * kMs;
    int64_t lateWake = 0; // how long after its deadline a sleep returns
    std::vector<int64_t> sleptTo;
    std::vector<int64_t> waitedFor;
    std::deque<PlatformMessage> arrivingDuringWait; // delivered by the next wait
};
FakeClock fake;
std::deque<PlatformMessage>& pending = FakeMessages();

const PlatformClock kFakeClock = {
    [] { return fake.now; },
    [](int64_t deadline) {
        fake.sleptTo.push_back(deadline);
        if (deadline > fake.now)
            fake.now = deadline + fake.lateWake;
    },
    [](int64_t timeout) {
        fake.waitedFor.push_back(timeout);
        const int64_t wait = timeout == kNoTimeout ? kStandingStill : timeout;
        if (!fake.arrivingDuringWait.empty()) {
            fake.now += wait / 4;
            pending.insert(pending.end(), fake.arrivingDuringWait.begin(),
                           fake.arrivingDuringWait.end());
            fake.arrivingDuringWait.clear();
        } else {
            fake.now += wait;
        }
    },
};

class Limiter : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = FakeClock{};
        SetPlatformClock(&kFakeClock);
    }
    void TearDown() override { SetPlatformClock(nullptr); }
};

TEST_F(Limiter, SleepsToDeadlinesWithoutDriftOrCatchUp) {
    // One cycle: the interval set before it, how long its work takes, and
    // the cycle length and sleep that must follow.
    struct Cycle {
        int64_t interval, work;
        int64_t wantLength;
        bool wantSleep;
    };
    struct Case {
        const char* name;
        std::vector<Cycle> cycles;
    } cases[] = {
        {"on time", {{20, 5, 20, true}, {20, 5, 20, true}, {20, 19, 20, true}}},
        {"an overrun: no catch-up burst after it",
         {{20, 5, 20, true}, {20, 45, 45, false}, {20, 5, 20, true}, {20, 5, 20, true}}},
        {"a frame late by less than half an interval keeps the deadlines",
         {{20, 21, 21, false}, {20, 5, 19, true}, {20, 5, 20, true}}},
        {"a little late keeps the deadlines, much later restarts them",
         {{20, 25, 25, false}, {20, 12, 15, true}, {20, 38, 38, false}, {20, 5, 20, true}}},
        {"a changed rate counts from the cycle's start",
         {{20, 5, 20, true}, {50, 5, 50, true}, {50, 5, 50, true}, {10, 5, 10, true}}},
        {"a shorter interval already passed is an overrun",
         {{50, 30, 50, true}, {20, 30, 30, false}}},
        {"--fps 0: never sleeps", {{0, 7, 7, false}, {0, 3, 3, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeClock{};
        FrameLimiter limiter;
        SetLimiterInterval(limiter, c.cycles.front().interval * kMs);
        EXPECT_EQ(WaitForNextCycle(limiter), 0); // only begins the first cycle
        for (size_t n = 0; n < c.cycles.size(); ++n) {
            const Cycle& cycle = c.cycles[n];
            SetLimiterInterval(limiter, cycle.interval * kMs);
            fake.now += cycle.work * kMs;
            const size_t sleepsBefore = fake.sleptTo.size();
            EXPECT_EQ(WaitForNextCycle(limiter), cycle.wantLength * kMs) << "cycle " << n;
            EXPECT_EQ(fake.sleptTo.size() > sleepsBefore, cycle.wantSleep) << "cycle " << n;
        }
    }
}

TEST_F(Limiter, LateWakeUpsDoNotAddUp) {
    // Sleeps that return 0.3 ms late and a rate that is no whole number of
    // nanoseconds: a thousand cycles at 60 a second still take 1000 intervals.
    constexpr int64_t kInterval = 1000 * kMs / 60;
    fake.lateWake = kMs * 3 / 10;
    FrameLimiter limiter;
    SetLimiterInterval(limiter, kInterval);
    WaitForNextCycle(limiter);
    const int64_t start = fake.now;
    for (int n = 0; n < 1000; ++n) {
        fake.now += 4 * kMs;
        WaitForNextCycle(limiter);
    }
    EXPECT_EQ(fake.now, start + 1000 * kInterval + fake.lateWake);
}

// The main loop's cycles on the fake clock, with no window: the display's rate
// is unknown (60 a second), and nothing makes the swap wait for it.
class PacedLoop : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        fake = FakeClock{};
        pending.clear();
        SetPlatformClock(&kFakeClock);
        SetMessageSource(TakeFakeMessage);
        ResetFramePacing();
        PlaceViewer(20, 20);
        StartFramePacing();
    }
    void TearDown() override {
        pending.clear();
        PlatformMessage leftover{};
        while (TakeOneMessage(leftover)) {
        }
        SetMessageSource(nullptr);
        SetPlatformClock(nullptr);
        ResetFramePacing();
        GLTest::TearDown();
    }

    // Runs one cycle with these messages pending and a frame's work of 4 ms.
    // Returns whether the cycle drew: the colour buffer was filled with
    // magenta before it, which every frame clears to black.
    static bool Cycle(std::vector<PlatformMessage> messages) {
        pending.insert(pending.end(), messages.begin(), messages.end());
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        fake.now += 4 * kMs;
        RunGameCycle();
        glFinish();
        GLubyte pixel[4] = {};
        glReadPixels(320, 400, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return !(pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255);
    }
    static float Walked(float startZ) { return PosZ - startZ; }
};

constexpr int kUp = 38;
const PlatformMessage kUpDown = KeyMessage(MessageKind::KeyDown, kUp, 0);
const PlatformMessage kHidden = VisibleMessage(false);
const PlatformMessage kShown = VisibleMessage(true);
const PlatformMessage kFocusLost = FocusMessage(false);
const PlatformMessage kFocusGained = FocusMessage(true);
constexpr float kOrdinaryStep = (1000.0f / 60.0f) / 80.0f; // one 60 Hz frame's walk

TEST_F(PacedLoop, AShownFocusedWindowDrawsSixtyFramesASecondAndWalksAtFullSpeed) {
    Cycle({kUpDown});
    const int64_t start = fake.now;
    const float startZ = PosZ;
    for (int n = 0; n < 60; ++n)
        EXPECT_TRUE(Cycle({}));
    EXPECT_NEAR(static_cast<double>(fake.now - start), 1000.0 * kMs, kMs);
    EXPECT_EQ(PacingInterval(), 1000 * kMs / 60);
    // 12.5 units a second, whatever the rate.
    EXPECT_NEAR(Walked(startZ), 12.5f, 0.01f);
}

TEST_F(PacedLoop, FpsZeroRunsAsFastAsFramesAreDrawn) {
    FramePacing.Fps = 0;
    Cycle({kUpDown});
    const int64_t start = fake.now;
    const float startZ = PosZ;
    for (int n = 0; n < 100; ++n)
        Cycle({});
    EXPECT_TRUE(fake.sleptTo.empty());
    EXPECT_EQ(fake.now - start, 100 * 4 * kMs);
    EXPECT_NEAR(Walked(startZ), 0.4f * 12.5f, 0.01f);
}

TEST_F(PacedLoop, AHiddenWindowDrawsNothingAndWaitsOnMessages) {
    Keys[kUp] = true;
    EXPECT_TRUE(Cycle({}));
    const float startZ = PosZ;
    EXPECT_FALSE(Cycle({kHidden}));
    fake.sleptTo.clear();
    for (int n = 0; n < 20; ++n)
        EXPECT_FALSE(Cycle({}));
    // Blocked on messages with no timeout, since nothing would be seen; no
    // frame deadlines meanwhile; and nobody walks in a window nobody sees.
    ASSERT_FALSE(fake.waitedFor.empty());
    for (int64_t timeout : fake.waitedFor)
        EXPECT_EQ(timeout, kNoTimeout);
    EXPECT_TRUE(fake.sleptTo.empty());
    EXPECT_EQ(Walked(startZ), 0.0f);

    // A message arriving during the wait ends it and acts in the next cycle.
    fake.arrivingDuringWait.push_back(kShown);
    EXPECT_FALSE(Cycle({}));
    const float backZ = PosZ;
    EXPECT_TRUE(Cycle({}));
    // The first step back is at most an ordinary one, however long it was hidden.
    EXPECT_GT(Walked(backZ), 0.0f);
    EXPECT_LE(Walked(backZ), kOrdinaryStep + 1e-4f);
}

TEST_F(PacedLoop, AWindowWithoutTheFocusDrawsTenFramesASecondAndNothingMoves) {
    Cycle({kUpDown});
    const float startZ = PosZ;
    const float startYaw = Yaw;
    Cycle({kFocusLost});
    EXPECT_FALSE(Keys[kUp]); // the held key was let go with the focus
    // Nothing moves, so nothing is drawn and the loop waits for messages.
    fake.waitedFor.clear();
    EXPECT_FALSE(Cycle({MouseMoveMessage(50, 0), kUpDown}));
    EXPECT_EQ(fake.waitedFor, std::vector<int64_t>{kNoTimeout});
    // What does change the picture (a size each cycle) draws at most 10 a second.
    const PlatformMessage size = SizeMessage(640, 480);
    Cycle({size});
    const int64_t start = fake.now;
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(Cycle({MouseMoveMessage(50, 0), kUpDown, size}));
    EXPECT_EQ(fake.now - start, 1000 * kMs);
    EXPECT_EQ(PacingInterval(), 100 * kMs);
    EXPECT_EQ(Yaw, startYaw);
    EXPECT_EQ(Walked(startZ), 0.0f);

    // Back in focus: the first step is an ordinary one, not the 100 ms cycle's.
    const float backZ = PosZ;
    Cycle({kFocusGained, kUpDown});
    EXPECT_LE(Walked(backZ), kOrdinaryStep + 1e-4f);
    EXPECT_GT(Walked(backZ), 0.0f);
    Cycle({MouseMoveMessage(50, 0)});
    EXPECT_NE(Yaw, startYaw);
    EXPECT_EQ(PacingInterval(), 1000 * kMs / 60);
}

// W is held by its place on the keyboard, not by a key code: it too is let go
// with the focus, so the viewer does not walk on by itself when it comes back.
TEST_F(PacedLoop, AKeyHeldByPositionIsLetGoWithTheFocus) {
    constexpr int kScancodeW = 26;
    Cycle({KeyMessage(MessageKind::KeyDown, -1, kScancodeW)});
    const float heldZ = PosZ;
    Cycle({});
    ASSERT_GT(Walked(heldZ), 0.0f); // W walks forward while held
    Cycle({kFocusLost});
    Cycle({kFocusGained});
    const float backZ = PosZ;
    for (int n = 0; n < 5; ++n)
        Cycle({});
    EXPECT_EQ(Walked(backZ), 0.0f);
}

TEST_F(PacedLoop, AStoppedProcessWalksNoFurtherThanTheMovementCap) {
    // SIGSTOP for five seconds between two cycles: the next step counts 250 ms.
    Cycle({kUpDown});
    const float startZ = PosZ;
    fake.now += 5000 * kMs;
    Cycle({});
    Cycle({});
    EXPECT_NEAR(Walked(startZ), 250.0f / 80.0f + kOrdinaryStep, 0.01f);
}

// A still picture costs nothing: with nothing changing, no frame is drawn and
// the loop blocks on messages without a timeout; each change draws one frame.
TEST_F(PacedLoop, AStillPictureDrawsOnlyWhenSomethingChanges) {
    constexpr int kScanX = 27, kScanEnter = 40;
    const PlatformMessage kPadAdded = PadMessage(MessageKind::PadAdded, 1);
    auto rightStick = [](int position) {
        return PadAxisMessage(1, static_cast<int>(PadAxis::RightX), position);
    };
    struct Case {
        const char* what;
        std::vector<std::vector<PlatformMessage>> cycles; // pending at each cycle's start
        // Each cycle: 'F' a frame; '.' none, and a wait for messages with no
        // timeout; 'w' none, and a wait until the edit message goes.
        const char* frames;
    } cases[] = {
        {"nothing at all", {{}, {}, {}}, "..."},
        {"a key that changes nothing, pressed and let go",
         {{KeyMessage(MessageKind::KeyDown, 'X', kScanX),
           KeyMessage(MessageKind::KeyUp, 'X', kScanX)},
          {}},
         ".."},
        {"mouse motion turns the view", {{MouseMoveMessage(30, 0)}, {}}, "F."},
        {"mouse motion that adds up to nothing",
         {{MouseMoveMessage(30, 0), MouseMoveMessage(-30, 0)}, {}},
         ".."},
        {"the turn key tapped",
         {{KeyMessage(MessageKind::KeyDown, 'Q', kScanQ),
           KeyMessage(MessageKind::KeyUp, 'Q', kScanQ)},
          {}},
         "F."},
        {"the turn key held turns every cycle until let go",
         {{KeyMessage(MessageKind::KeyDown, 'Q', kScanQ)},
          {},
          {},
          {KeyMessage(MessageKind::KeyUp, 'Q', kScanQ)},
          {}},
         "FFF.."},
        {"a stick inside its dead zone", {{kPadAdded, rightStick(3000)}, {}}, ".."},
        {"a stick outside its dead zone turns every cycle until let go",
         {{kPadAdded, rightStick(32767)}, {}, {rightStick(0)}, {}},
         "FF.."},
        {"a size", {{SizeMessage(320, 200)}, {}}, "F."},
        {"an expose", {{kShown}, {}}, "F."},
        {"hidden, then shown again", {{kHidden}, {}, {kShown}, {}}, "..F."},
        {"the focus lost and back", {{kFocusLost}, {kFocusGained}, {}}, "..."},
        // F5 says on screen what it did: the frame, then a wait until the message goes.
        {"F5",
         {{KeyMessage(MessageKind::KeyDown, kVkF5, kScanF5),
           KeyMessage(MessageKind::KeyUp, kVkF5, kScanF5)},
          {}},
         "Fw"},
        {"edit mode on, an edit key, its message going, and off",
         {{KeyMessage(MessageKind::KeyDown, kVkF2, kScanF2)},
          {KeyMessage(MessageKind::KeyDown, kVkEnter, kScanEnter)},
          {},
          {},
          {KeyMessage(MessageKind::KeyDown, kVkF2, kScanF2)},
          {}},
         "FFwFF."},
        {"a click outside edit mode",
         {{MouseButtonMessage(MessageKind::MouseDown, kMouseButtonLeft)}, {}},
         ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorldState();
        ResetEditMode();
        PlaceViewer(20, 20);
        ASSERT_TRUE(Cycle({SizeMessage(640, 480)})); // the first frame
        std::string frames;
        for (const auto& messages : c.cycles) {
            fake.waitedFor.clear();
            fake.sleptTo.clear();
            const bool drew = Cycle(messages);
            if (drew) {
                frames += 'F';
                continue;
            }
            // Without a frame: one wait for messages, and no frame deadline.
            EXPECT_EQ(fake.waitedFor.size(), 1u);
            EXPECT_TRUE(fake.sleptTo.empty());
            frames += fake.waitedFor == std::vector<int64_t>{kNoTimeout} ? '.' : 'w';
        }
        EXPECT_EQ(frames, c.frames);
        pending.clear();
        ResetControlState(); // the controller goes with the case
    }
    ResetEditMode();
}

// The first step after standing still is an ordinary one, however long the
// wait was: the wait counts in FrameTime, but not as a giant step.
TEST_F(PacedLoop, TheFirstStepAfterStandingStillIsAnOrdinaryOne) {
    EXPECT_TRUE(Cycle({}));
    const int64_t before = fake.now;
    EXPECT_FALSE(Cycle({}));
    EXPECT_GE(fake.now - before, kStandingStill);
    const float startZ = PosZ;
    EXPECT_TRUE(Cycle({kUpDown}));
    EXPECT_GT(Walked(startZ), 0.0f);
    EXPECT_LE(Walked(startZ), kOrdinaryStep + 1e-4f);
    // Walking on, the frames are paced at the display's rate again.
    const int64_t start = fake.now;
    for (int n = 0; n < 60; ++n)
        EXPECT_TRUE(Cycle({}));
    EXPECT_NEAR(static_cast<double>(fake.now - start), 1000.0 * kMs, kMs);
}

// The edit message's six seconds are the one timed change: the wait ends
// when they run out, one frame takes the message away, and then the loop
// waits with no timeout again.
TEST_F(PacedLoop, TheEditMessageRunningOutDrawsOneFrameOnTime) {
    constexpr int kScanEnter = 40;
    ResetEditMode();
    EXPECT_TRUE(Cycle({}));
    EXPECT_TRUE(Cycle({KeyMessage(MessageKind::KeyDown, kVkF2, kScanF2)}));
    EXPECT_TRUE(Cycle({KeyMessage(MessageKind::KeyDown, kVkEnter, kScanEnter)}));
    ASSERT_NE(EditMessageLine(640), "");
    const int64_t ends = EditMessageEndsAt();
    ASSERT_GT(ends, fake.now);
    fake.waitedFor.clear();
    EXPECT_FALSE(Cycle({}));
    ASSERT_EQ(fake.waitedFor.size(), 1u);
    EXPECT_GT(fake.waitedFor[0], 0);
    EXPECT_EQ(fake.now, ends);
    EXPECT_TRUE(Cycle({}));
    EXPECT_EQ(EditMessageLine(640), "");
    fake.waitedFor.clear();
    EXPECT_FALSE(Cycle({}));
    EXPECT_EQ(fake.waitedFor, std::vector<int64_t>{kNoTimeout});
    ResetEditMode();
}

// The page's clock: its waits for messages and its sleeps return at once, for
// the page's loop waits between animation frames instead; the test moves
// the time as the browser would.
const PlatformClock kPageClock = {
    [] { return fake.now; },
    [](int64_t) {},
    [](int64_t timeout) { fake.waitedFor.push_back(timeout); },
};

// A key tapped after standing still turns or tilts the view by the time it
// was held, as on the desktop, where the wait for the key ends when it comes:
// in the page, whose loop slept outside the cycle meanwhile, the pacing is
// told when the key came (WaitEndedAt) and counts from then. Without that,
// the first cycle's length ran from the last frame seconds before, and the
// second step of a 30 ms tap was the longest a step may be (a quarter
// second: 30 degrees).
TEST_F(PacedLoop, AKeyTappedAfterStandingStillTurnsByItsHoldTimeInThePageAsOnTheDesktop) {
    constexpr int64_t kAnimationFrame = 1000 * kMs / 60;
    constexpr int64_t kFrameAfterKey = 8 * kMs;      // the next animation frame after the key came
    constexpr double kDegreesPerMs = 120.0 / 1000.0; // a full turn in 3 s; looking as fast
    constexpr double kOrdinaryMs = 1000.0 / 60.0;
    struct Key {
        const char* name;
        int scancode;
        float* angle;
        double sign; // the angle grows (1) or falls (-1) while held
    } keys[] = {{"Q", kScanQ, &Yaw, -1.0}, {"Page Down", kScanPageDown, &Pitch, 1.0}};
    const int64_t holds[] = {0, 30, 50, 500}; // ms; 0: pressed and let go between two frames

    // Runs the tap from a still picture; returns the degrees it turned.
    auto tap = [&](const Key& key, int64_t holdMs, bool page) {
        ResetWorldState();
        PlaceViewer(20, 20);
        Pitch = 0.0f;
        Yaw = 180.0f;
        fake = FakeClock{};
        pending.clear();
        SetPlatformClock(page ? &kPageClock : &kFakeClock);
        ResetFramePacing();
        StartFramePacing();
        const PlatformMessage down = KeyMessage(MessageKind::KeyDown, 0, key.scancode);
        const PlatformMessage up = KeyMessage(MessageKind::KeyUp, 0, key.scancode);
        EXPECT_TRUE(Cycle({SizeMessage(640, 480)}));
        const float before = *key.angle;
        bool released = false;
        int64_t keyCame = 0;
        if (page) {
            EXPECT_FALSE(Cycle({})); // the picture stands still; the loop sleeps
            fake.now += kStandingStill;
            keyCame = fake.now;
            pending.push_back(down);
            WaitEndedAt(keyCame);
            fake.now += kFrameAfterKey;
        } else {
            fake.arrivingDuringWait.push_back(down); // ends the wait for messages
            EXPECT_FALSE(Cycle({}));
            keyCame = fake.now;
        }
        if (holdMs == 0) {
            pending.push_back(up);
            released = true;
        }
        int64_t frameStart = fake.now;
        for (int n = 0; n < 200; ++n) {
            if (!released && fake.now + 4 * kMs >= keyCame + holdMs * kMs) {
                pending.push_back(up);
                released = true;
            }
            if (!Cycle({}) && released)
                break;
            if (page) { // the next animation frame
                frameStart += kAnimationFrame;
                fake.now = std::max(fake.now, frameStart);
            }
        }
        EXPECT_TRUE(released);
        SetPlatformClock(&kFakeClock);
        return key.sign * (*key.angle - before);
    };
    for (const Key& key : keys)
        for (int64_t holdMs : holds) {
            SCOPED_TRACE(std::string(key.name) + " held " + std::to_string(holdMs) + " ms");
            const double desktop = tap(key, holdMs, false);
            const double inPage = tap(key, holdMs, true);
            // One ordinary frame's step at least; at most the hold time and
            // the first step's frame, with a frame of slack for the work.
            const double least = kOrdinaryMs * kDegreesPerMs;
            const double most = (static_cast<double>(holdMs) + 2 * kOrdinaryMs) * kDegreesPerMs;
            EXPECT_GE(desktop, least - 1e-3);
            EXPECT_LE(desktop, most);
            EXPECT_GE(inPage, least - 1e-3);
            EXPECT_LE(inPage, most);
            EXPECT_NEAR(inPage, desktop, kOrdinaryMs * kDegreesPerMs);
        }
}

} // namespace
