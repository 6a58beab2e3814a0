// The controls: keys by position under three keyboard layouts, keyboard
// turning and looking at any frame rate, running that never passes a wall,
// mouse sensitivity and inversion, and the controllers' sticks through their
// dead zone (fed as the platform's messages).
#include "game/Controls.h"
#include "game/GameRuntime.h"
#include "platform/Platform.h"
#include "tests/support/WorldFixtures.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Scancodes (USB HID usage codes) of the keys used here.
constexpr int kScanA = 4, kScanD = 7, kScanE = 8, kScanQ = 20, kScanS = 22, kScanW = 26,
              kScanY = 28, kScanZ = 29, kScanHome = 74, kScanPageUp = 75, kScanPageDown = 78,
              kScanUp = 82, kScanLeftShift = 225, kScanRightShift = 229;
constexpr int kVkUp = 38;

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorldState();
        PlaceViewer(20, 20); // open ground: the eye at (54, 0, 54)
        FrameTime = 80;      // one unit a step
    }
    void TearDown() override { ResetWorldState(); }

    static float EyeX() { return -PosX; }
    static float EyeZ() { return -PosZ; }

    // A key as the platform reports it: the layout's virtual-key code for the
    // character it types, and its position.
    static void KeyDown(int virtualKey, int scancode) {
        GameWndProc(KeyMessage(MessageKind::KeyDown, virtualKey, scancode));
    }
    static void KeyUp(int virtualKey, int scancode) {
        GameWndProc(KeyMessage(MessageKind::KeyUp, virtualKey, scancode));
    }

    // Frames at a rate: each one movement step of 1000 / fps milliseconds.
    static void RunFrames(int fps, int frames) {
        FrameTime = 1000.0f / static_cast<float>(fps);
        for (int n = 0; n < frames; ++n)
            ApplyMovement();
    }
};

// The degrees turned right over many frames, whole turns included.
class TurnCounter {
  public:
    TurnCounter() : last_(Yaw) {}
    void Frame() {
        float step = Yaw - last_;
        if (step > 180)
            step -= 360;
        if (step < -180)
            step += 360;
        total_ += step;
        last_ = Yaw;
    }
    float Total() const { return total_; }

  private:
    float last_;
    float total_ = 0;
};

// The same physical keys do the same thing whatever the layout prints on
// them; the key that types W on a French keyboard (where Z is on US ones)
// does not walk.
TEST_F(Controls, TheSamePhysicalKeysWalkAndTurnTheSameWayUnderEveryLayout) {
    struct Key {
        const char* layout;
        int scancode;
        char types; // what the layout types there: its virtual-key code
        float eyeDx, eyeDz, yaw;
    } keys[] = {
        // US QWERTY
        {"us", kScanW, 'W', 0, -1, 0},
        {"us", kScanS, 'S', 0, 1, 0},
        {"us", kScanA, 'A', -1, 0, 0},
        {"us", kScanD, 'D', 1, 0, 0},
        {"us", kScanQ, 'Q', 0, 0, 360 - 9.6f},
        {"us", kScanE, 'E', 0, 0, 9.6f},
        {"us", kScanZ, 'Z', 0, 0, 0},
        // French AZERTY: Z A S D on the WASD places, A on Q's, W on Z's.
        {"fr", kScanW, 'Z', 0, -1, 0},
        {"fr", kScanS, 'S', 0, 1, 0},
        {"fr", kScanA, 'Q', -1, 0, 0},
        {"fr", kScanD, 'D', 1, 0, 0},
        {"fr", kScanQ, 'A', 0, 0, 360 - 9.6f},
        {"fr", kScanE, 'E', 0, 0, 9.6f},
        {"fr", kScanZ, 'W', 0, 0, 0},
        // German QWERTZ: Y and Z change places, W A S D Q E stay.
        {"de", kScanW, 'W', 0, -1, 0},
        {"de", kScanS, 'S', 0, 1, 0},
        {"de", kScanA, 'A', -1, 0, 0},
        {"de", kScanD, 'D', 1, 0, 0},
        {"de", kScanQ, 'Q', 0, 0, 360 - 9.6f},
        {"de", kScanE, 'E', 0, 0, 9.6f},
        {"de", kScanY, 'Z', 0, 0, 0},
        {"de", kScanZ, 'Y', 0, 0, 0},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string(key.layout) + " key typing " + key.types);
        ResetWorldState();
        PlaceViewer(20, 20);
        FrameTime = 80; // one unit, 9.6 degrees at 120 a second
        KeyDown(key.types, key.scancode);
        ApplyMovement();
        KeyUp(key.types, key.scancode);
        ApplyMovement(); // let go: nothing more
        EXPECT_NEAR(EyeX() - 54, key.eyeDx, 1e-4);
        EXPECT_NEAR(EyeZ() - 54, key.eyeDz, 1e-4);
        EXPECT_NEAR(Yaw, key.yaw, 1e-3);
        EXPECT_FLOAT_EQ(Pitch, 0);
    }
}

// The arrows step along the view, whatever way it looks; left and right
// together cancel.
TEST_F(Controls, TheArrowKeysStepAlongTheView) {
    struct Case {
        float yaw;
        std::vector<int> keys;
        float eyeDx, eyeDz;
    } cases[] = {
        {0, {kVkUp}, 0, -1},
        {0, {kVkDown}, 0, 1},
        {0, {kVkLeft}, -1, 0},
        {0, {kVkRight}, 1, 0},
        {90, {kVkUp}, 1, 0},
        {90, {kVkDown}, -1, 0},
        {90, {kVkLeft}, 0, -1},
        {90, {kVkRight}, 0, 1},
        {180, {kVkUp}, 0, 1},
        {270, {kVkUp}, -1, 0},
        {30, {kVkLeft, kVkRight}, 0, 0},
    };
    for (const Case& c : cases) {
        PlaceViewer(20, 20);
        Yaw = c.yaw;
        for (int key : c.keys)
            Keys[key] = true;
        ApplyMovement();
        for (int key : c.keys)
            Keys[key] = false;
        EXPECT_NEAR(EyeX() - 54, c.eyeDx, 1e-4) << "yaw " << c.yaw << " key " << c.keys[0];
        EXPECT_NEAR(EyeZ() - 54, c.eyeDz, 1e-4) << "yaw " << c.yaw << " key " << c.keys[0];
    }
}

TEST_F(Controls, WAndUpTogetherWalkOnceAndEitherAloneKeepsWalking) {
    KeyDown('W', kScanW);
    KeyDown(kVkUp, kScanUp);
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 53, 1e-4) << "both held: one step, not two";
    KeyUp('W', kScanW);
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 52, 1e-4) << "Up still held";
    KeyDown('W', kScanW);
    KeyUp(kVkUp, kScanUp);
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 51, 1e-4) << "W still held";
    KeyUp('W', kScanW);
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 51, 1e-4) << "both let go";
    // The arrows as the game always had them: the virtual-key code alone.
    GameWndProc(KeyMessage(MessageKind::KeyDown, kVkUp, 0));
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 50, 1e-4);
}

// Ctrl+S saves and Ctrl+Z undoes in edit mode: with Ctrl held, a letter is a
// shortcut and moves nothing; the same letter alone walks as before.
TEST_F(Controls, ALetterWithCtrlHeldIsAShortcutNotAStep) {
    constexpr int kVkControl = 17, kScanLeftCtrl = 224;
    KeyDown(kVkControl, kScanLeftCtrl);
    KeyDown('S', kScanS);
    const ActionSet pressed = ActionsPressedBy(KeyMessage(MessageKind::KeyDown, 'S', kScanS));
    ApplyMovement(pressed);
    EXPECT_NEAR(EyeZ(), 54, 1e-4) << "Ctrl+S walked";
    KeyUp('S', kScanS);
    KeyUp(kVkControl, kScanLeftCtrl);
    KeyDown('S', kScanS);
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 55, 1e-4) << "S alone walks back";
}

TEST_F(Controls, AFullKeyboardTurnTakesThreeSecondsAtAnyFrameRate) {
    for (int fps : {30, 60, 200}) {
        for (int scancode : {kScanE, kScanQ}) {
            SCOPED_TRACE("fps " + std::to_string(fps) + (scancode == kScanE ? " E" : " Q"));
            ResetWorldState();
            Yaw = 10;
            ScanKeys[scancode] = true;
            TurnCounter turned;
            FrameTime = 1000.0f / static_cast<float>(fps);
            for (int n = 0; n < 3 * fps; ++n) {
                ApplyMovement();
                turned.Frame();
                ASSERT_GE(Yaw, 0);
                ASSERT_LE(Yaw, 360);
            }
            const float want = scancode == kScanE ? 360.0f : -360.0f;
            EXPECT_NEAR(turned.Total(), want, 0.05f * 360.0f);
            EXPECT_NEAR(turned.Total(), want, 0.5f); // and in fact to the frame
            EXPECT_FLOAT_EQ(Pitch, 0);
            EXPECT_FLOAT_EQ(PosX, 0) << "turning does not walk";
        }
    }
}

TEST_F(Controls, PageUpAndDownLookWithinTheMouseLimitsAndHomeLevels) {
    struct Case {
        int fps;
        int scancode;
        float seconds;
        float wantPitch;
    } cases[] = {
        {30, kScanPageDown, 0.5f, 60},  {60, kScanPageDown, 0.5f, 60},
        {200, kScanPageDown, 0.5f, 60}, {30, kScanPageUp, 0.2f, -24},
        {200, kScanPageUp, 0.2f, -24},  {30, kScanPageDown, 10, 90},
        {60, kScanPageUp, 10, -90},     {200, kScanPageDown, 10, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps) + " scancode " + std::to_string(c.scancode) +
                     " for " + std::to_string(c.seconds) + " s");
        ResetWorldState();
        ScanKeys[c.scancode] = true;
        RunFrames(c.fps, static_cast<int>(std::lround(c.seconds * static_cast<float>(c.fps))));
        EXPECT_NEAR(Pitch, c.wantPitch, 0.01f);
        EXPECT_FLOAT_EQ(Yaw, 0);
        ScanKeys[c.scancode] = false;
        ScanKeys[kScanHome] = true;
        RunFrames(c.fps, 1);
        EXPECT_FLOAT_EQ(Pitch, 0);
    }
}

TEST_F(Controls, EitherShiftRunsTwiceAsFast) {
    for (int shift : {kScanLeftShift, kScanRightShift}) {
        PlaceViewer(20, 20);
        Yaw = 90; // toward +X
        KeyDown(16, shift);
        KeyDown('W', kScanW);
        ApplyMovement();
        KeyUp('W', kScanW);
        KeyUp(16, shift);
        ApplyMovement();
        EXPECT_NEAR(EyeX(), 56, 1e-4) << shift;
        EXPECT_NEAR(EyeZ(), 54, 1e-4) << shift;
    }
}

// Running at a wall for seconds, head-on and at an angle, at several frame
// rates (4 a second: a run of 6.25 units a frame, nearly a wall's width): the eye never comes
// within the wall's reach and, at an angle, slides along its face at the speed left along it.
TEST_F(Controls, RunningIntoAWallNeverPassesIt) {
    struct Case {
        float yaw;
        float wantEyeXPerSecond; // along the wall's face
    } cases[] = {{0, 0}, {30, 2 * 12.5f * 0.5f}, {-45 + 360, -2 * 12.5f * 0.7071f}};
    for (int fps : {4, 30, 60, 200})
        for (const Case& c : cases) {
            SCOPED_TRACE("fps " + std::to_string(fps) + " yaw " + std::to_string(c.yaw));
            ResetWorldState();
            for (int column = 10; column <= 30; ++column)
                AddWall(CellX(column), 54 - 6); // a long wall across the way north
            PlaceViewer(20, 20);
            Yaw = c.yaw;
            ScanKeys[kScanW] = ScanKeys[kScanLeftShift] = true;
            const float faceZ = 54 - 6 + kCollisionHalf; // the wall's reach, from the south
            FrameTime = 1000.0f / static_cast<float>(fps);
            // Up to the wall first (2.3 units at most), then two seconds along it.
            for (int n = 0; n < fps; ++n) {
                ApplyMovement();
                ASSERT_GE(EyeZ(), faceZ) << "frame " << n;
            }
            const float startX = EyeX();
            for (int n = 0; n < 2 * fps; ++n) {
                ApplyMovement();
                ASSERT_GE(EyeZ(), faceZ) << "frame " << n;
            }
            const float runStep = kRunSpeed * FrameTime / 80.0f;
            EXPECT_LT(EyeZ(), faceZ + runStep) << "ran up to the wall";
            EXPECT_NEAR(EyeX() - startX, 2 * c.wantEyeXPerSecond, 0.5f);
        }
}

TEST_F(Controls, MouseSensitivityScalesTheLookAndInversionFlipsItUpAndDown) {
    struct Case {
        float sensitivity;
        bool invert;
        int dx, dy;
        float wantYaw, wantPitch;
    } cases[] = {
        {1, false, 50, -30, 5, -3}, {1, true, 50, -30, 5, 3},     {0.1f, false, 50, 30, 0.5f, 0.3f},
        {10, false, 5, 3, 5, 3},    {2.5f, true, -4, 4, 359, -1}, {10, true, 0, -200, 0, 90},
    };
    for (const Case& c : cases) {
        ResetWorldState();
        MouseSensitivity = c.sensitivity;
        InvertMouse = c.invert;
        GameWndProc(MouseMoveMessage(c.dx, c.dy));
        EXPECT_NEAR(Yaw, c.wantYaw, 1e-4) << c.sensitivity << (c.invert ? " inverted" : "");
        EXPECT_NEAR(Pitch, c.wantPitch, 1e-4) << c.sensitivity << (c.invert ? " inverted" : "");
    }
}

TEST(StickDeadZone, NoiseMovesNothingAndTheRestStartsFromZero) {
    struct Case {
        float x, y;
        float wantX, wantY;
    } cases[] = {
        {0, 0, 0, 0},
        {0.1f, 0.1f, 0, 0},      // 0.141 from the centre
        {0.15f, 0, 0, 0},        // on the edge
        {-0.106f, 0.106f, 0, 0}, // 0.1499 diagonally
        {0.16f, 0, 0.01f / 0.85f, 0},
        {0.575f, 0, 0.5f, 0}, // half way between the edge and full
        {0, -1, 0, -1},
        {0.6f, 0.8f, 0.6f, 0.8f}, // full deflection on a slant
        {1, 1, 0.7071f, 0.7071f}, // a square stick's corner: still full length
        {-0.3f, -0.4f, -0.6f * 0.35f / 0.85f, -0.8f * 0.35f / 0.85f}, // 0.5 out, 0.35 past the edge
    };
    for (const Case& c : cases) {
        float x = 9, y = 9;
        StickThroughDeadZone(c.x, c.y, x, y);
        EXPECT_NEAR(x, c.wantX, 1e-4) << c.x << ", " << c.y;
        EXPECT_NEAR(y, c.wantY, 1e-4) << c.x << ", " << c.y;
    }
}

// The controllers as the platform reports them: sticks against walking and
// turning. One unit a step (FrameTime 80) at yaw 0, so forward is -Z.
TEST_F(Controls, SticksWalkAndTurnInProportionBeyondTheDeadZone) {
    constexpr int kFull = 32767;
    struct Case {
        const char* what;
        int axis;
        int value;
        float eyeDx, eyeDz, yaw, pitch;
    } cases[] = {
        {"left stick up: forward", 1, -kFull, 0, -1, 0, 0},
        {"left stick down: back", 1, kFull, 0, 1, 0, 0},
        {"left stick right: step right", 0, kFull, 1, 0, 0, 0},
        {"left stick left, half way out of the dead zone", 0, -18841, -0.5f, 0, 0, 0},
        {"left stick noise", 0, 4900, 0, 0, 0, 0},
        {"right stick right: turn right", 2, kFull, 0, 0, 11.52f, 0},
        {"right stick left half way", 2, -18841, 0, 0, 360 - 5.76f, 0},
        {"right stick down: look down", 3, kFull, 0, 0, 0, 11.52f},
        {"right stick noise", 3, -4900, 0, 0, 0, 0},
        {"a trigger does nothing", 5, kFull, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorldState();
        PlaceViewer(20, 20);
        FrameTime = 80;
        GameWndProc(PadMessage(MessageKind::PadAdded, 7));
        GameWndProc(PadAxisMessage(7, c.axis, c.value));
        ApplyMovement();
        EXPECT_NEAR(EyeX() - 54, c.eyeDx, 1e-3);
        EXPECT_NEAR(EyeZ() - 54, c.eyeDz, 1e-3);
        EXPECT_NEAR(Yaw, c.yaw, 1e-3);
        EXPECT_NEAR(Pitch, c.pitch, 1e-3);
    }
}

TEST_F(Controls, AFullStickTurnTakesTwoAndAHalfSecondsAtAnyFrameRate) {
    for (int fps : {30, 60, 200}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        ResetWorldState();
        GameWndProc(PadMessage(MessageKind::PadAdded, 1));
        GameWndProc(PadAxisMessage(1, 2, -32768)); // right stick all the way left
        TurnCounter turned;
        FrameTime = 1000.0f / static_cast<float>(fps);
        for (int n = 0; n < fps * 5 / 2; ++n) {
            ApplyMovement();
            turned.Frame();
        }
        EXPECT_NEAR(turned.Total(), -360.0f, 0.05f * 360.0f);
        EXPECT_NEAR(turned.Total(), -360.0f, 0.5f);
    }
}

TEST_F(Controls, ControllerButtonsRunLevelAndLeave) {
    GameWndProc(PadMessage(MessageKind::PadAdded, 3));
    GameWndProc(PadAxisMessage(3, 1, -32767));
    for (PadButton run :
         {PadButton::LeftShoulder, PadButton::RightShoulder, PadButton::LeftStick}) {
        PlaceViewer(20, 20);
        GameWndProc(PadButtonMessage(MessageKind::PadButtonDown, 3, static_cast<int>(run)));
        ApplyMovement();
        GameWndProc(PadButtonMessage(MessageKind::PadButtonUp, 3, static_cast<int>(run)));
        EXPECT_NEAR(EyeZ(), 52, 1e-3) << "runs with button " << static_cast<int>(run);
    }
    Pitch = 40;
    GameWndProc(
        PadButtonMessage(MessageKind::PadButtonDown, 3, static_cast<int>(PadButton::RightStick)));
    ApplyMovement();
    EXPECT_FLOAT_EQ(Pitch, 0);
    EXPECT_FALSE(ActionHeld(Action::Leave));
    GameWndProc(PadButtonMessage(MessageKind::PadButtonDown, 3, static_cast<int>(PadButton::Back)));
    EXPECT_TRUE(ActionHeld(Action::Leave));
    // Pulled out with Back and the stick held: both are let go with it.
    GameWndProc(PadMessage(MessageKind::PadRemoved, 3));
    EXPECT_FALSE(ActionHeld(Action::Leave));
    const float before = EyeZ();
    ApplyMovement();
    EXPECT_FLOAT_EQ(EyeZ(), before);
}

TEST_F(Controls, MessagesForUnknownControllersAxesAndButtonsAreIgnored) {
    GameWndProc(PadAxisMessage(9, 1, -32767)); // never added
    GameWndProc(PadMessage(MessageKind::PadAdded, 1));
    GameWndProc(PadMessage(MessageKind::PadAdded, 1)); // the same one twice
    for (int bad : {-1, kPadAxisCount, 1 << 30})
        GameWndProc(PadAxisMessage(1, bad, -32767));
    for (int bad : {-1, kPadButtonCount, 1 << 30})
        GameWndProc(PadButtonMessage(MessageKind::PadButtonDown, 1, bad));
    for (int bad : {-1, 0, kScancodeCount, 1 << 30})
        GameWndProc(KeyMessage(MessageKind::KeyDown, -1, bad));
    GameWndProc(PadMessage(MessageKind::PadRemoved, 42)); // never added
    ASSERT_EQ(Pads.size(), 1u);
    ApplyMovement();
    EXPECT_NEAR(EyeZ(), 54, 1e-4);
    EXPECT_FLOAT_EQ(Yaw, 0);
}

} // namespace
