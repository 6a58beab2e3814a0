// Game controllers end to end through SDL's virtual joystick and the real
// platform: sticks against walking and turning in the main loop's cycles,
// noise inside the dead zone, Back, and controllers plugged in and pulled out
// while the game runs.
#include "game/Controls.h"
#include "game/GameRuntime.h"
#include "platform/Platform.h"
#include "tests/support/GLTest.h"
#include "world/Viewer.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Sint16 kFull = 32767;

// A controller on SDL's virtual joystick, with the test's own handle to move
// its sticks and press its buttons.
class VirtualPad {
  public:
    // A controller SDL knows, or with known false a joystick SDL has no
    // mapping for.
    explicit VirtualPad(bool known = true) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        if (known) {
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
            desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
            desc.name = "Tolvara test pad";
        } else {
            desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
            desc.naxes = 4;
            desc.nbuttons = 4;
            desc.vendor_id = 0x1234;
            desc.product_id = 0x5678;
            desc.name = "Tolvara odd stick";
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) {
            id_ = SDL_JoystickGetDeviceInstanceID(index);
            handle_ = SDL_JoystickOpen(index);
        }
    }
    ~VirtualPad() { PullOut(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Attached() const { return handle_ != nullptr; }
    std::string Guid() const {
        char text[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(handle_), text, sizeof text);
        return text;
    }
    // Moves an axis or presses a button by the joystick's own numbers.
    void RawAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(handle_, axis, value); }
    void RawButton(int button, bool down) {
        SDL_JoystickSetVirtualButton(handle_, button, down ? 1 : 0);
    }
    SDL_JoystickID Id() const { return id_; }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(handle_, axis, value);
    }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(handle_, button, down ? 1 : 0);
    }
    void PullOut() {
        if (handle_ == nullptr)
            return;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == id_)
                SDL_JoystickDetachVirtual(index);
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
    }

  private:
    SDL_JoystickID id_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

class Controllers : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SizeWindow(64, 48);
        PlaceViewer(20, 20); // open ground: the eye at (54, 0, 54), facing -Z
    }
    void TearDown() override {
        PlatformMessage leftover{};
        while (TakeOneMessage(leftover)) {
        }
        SDL_Quit();
        GLTest::TearDown();
    }

    static float EyeX() { return -PosX; }
    static float EyeZ() { return -PosZ; }

    // One cycle of the main loop with a movement step of one unit; true when
    // the game is over.
    static bool Cycle() {
        FrameTime = 80;
        return RunGameCycle();
    }
};

TEST_F(Controllers, SticksWalkAndTurnInTheGameAndNoiseMovesNothing) {
    struct Case {
        const char* what;
        Sint16 leftX, leftY, rightX, rightY;
        float eyeDx, eyeDz, yaw, pitch; // after one cycle of one unit's step
    } cases[] = {
        {"at rest", 0, 0, 0, 0, 0, 0, 0, 0},
        {"noise on both sticks", 3000, -3000, -4500, 1000, 0, 0, 0, 0}, // 0.13 and 0.14 out
        {"left stick up", 0, -32768, 0, 0, 0, -1, 0, 0},
        {"left stick down", 0, kFull, 0, 0, 0, 1, 0, 0},
        {"left stick right", kFull, 0, 0, 0, 1, 0, 0, 0},
        {"left stick half way left", -18841, 0, 0, 0, -0.5f, 0, 0, 0},
        {"left stick up and right", 23170, -23170, 0, 0, 0.7071f, -0.7071f, 0, 0},
        {"right stick right", 0, 0, kFull, 0, 0, 0, 11.52f, 0},
        {"right stick up", 0, 0, 0, -32768, 0, 0, 0, -11.52f},
        {"right stick half way left", 0, 0, -18841, 0, 0, 0, 360 - 5.76f, 0},
    };
    VirtualPad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    Cycle();
    ASSERT_EQ(Pads.size(), 1u) << "taken up in the cycle after it was plugged in";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.leftX);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.leftY);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, c.rightX);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, c.rightY);
        PlaceViewer(20, 20);
        Yaw = Pitch = 0;
        EXPECT_FALSE(Cycle());
        EXPECT_NEAR(EyeX() - 54, c.eyeDx, 1e-3);
        EXPECT_NEAR(EyeZ() - 54, c.eyeDz, 1e-3);
        EXPECT_NEAR(Yaw, c.yaw, 1e-2);
        EXPECT_NEAR(Pitch, c.pitch, 1e-2);
    }
}

TEST_F(Controllers, ShoulderRunsAndBackEndsTheGame) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Cycle();
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    const float before = EyeZ();
    EXPECT_FALSE(Cycle());
    EXPECT_NEAR(before - EyeZ(), 2, 1e-3) << "running: two units";
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_TRUE(Cycle()) << "Back ends the game";
}

TEST_F(Controllers, PluggedInAndPulledOutMidGame) {
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(Cycle());
    EXPECT_TRUE(Pads.empty());

    // Plugged in with the stick already pushed: walking in the very next cycle.
    auto first = std::make_unique<VirtualPad>();
    ASSERT_TRUE(first->Attached()) << SDL_GetError();
    first->Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    float before = EyeZ();
    EXPECT_FALSE(Cycle());
    ASSERT_EQ(Pads.size(), 1u);
    EXPECT_EQ(Pads[0].Id, first->Id());
    EXPECT_NEAR(before - EyeZ(), 1, 1e-3);

    // A second one beside it turns while the first walks.
    VirtualPad second;
    ASSERT_TRUE(second.Attached()) << SDL_GetError();
    second.Axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
    EXPECT_FALSE(Cycle());
    ASSERT_EQ(Pads.size(), 2u);
    EXPECT_NEAR(Yaw, 11.52f, 1e-2);

    // Pulled out with its stick still pushed: let go in the next cycle, and
    // the walking stops with it.
    first->PullOut();
    Yaw = 0;
    second.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    before = EyeZ();
    EXPECT_FALSE(Cycle());
    ASSERT_EQ(Pads.size(), 1u);
    EXPECT_EQ(Pads[0].Id, second.Id());
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(Cycle());
    EXPECT_FLOAT_EQ(EyeZ(), before);
    first.reset();

    // Pulled out, plugged in again many times over: never a crash, never a
    // controller left behind.
    second.PullOut();
    for (int round = 0; round < 20; ++round) {
        VirtualPad again;
        ASSERT_TRUE(again.Attached()) << SDL_GetError();
        again.Button(SDL_CONTROLLER_BUTTON_A, true);
        EXPECT_FALSE(Cycle());
        EXPECT_EQ(Pads.size(), 1u);
        again.PullOut();
        EXPECT_FALSE(Cycle());
        EXPECT_TRUE(Pads.empty());
    }
}

// A joystick SDL has no mapping for is no controller of the game's until a
// mapping (from gamecontrollerdb.txt) names its sticks and buttons; then it
// is taken up when plugged in, with its axes where the mapping puts them.
TEST_F(Controllers, AMappingMakesAnUnknownJoystickAController) {
    std::string guid;
    {
        VirtualPad odd(false);
        ASSERT_TRUE(odd.Attached()) << SDL_GetError();
        guid = odd.Guid();
        odd.RawAxis(1, -32768);
        EXPECT_FALSE(Cycle());
        EXPECT_TRUE(Pads.empty()) << "no mapping: not a controller";
    }
    EXPECT_FALSE(Cycle());
    const std::string mappings =
        "# Game controller mappings\n"
        "\n" +
        guid +
        ",Tolvara odd stick,leftx:a2,lefty:a3,rightx:a0,righty:a1,"
        "back:b2,platform:Linux,\n"
        "03000000aaaa0000bbbb000000000000,Elsewhere,a:b0,platform:Windows,\n";
    EXPECT_EQ(AddControllerMappings(mappings), "");

    VirtualPad odd(false);
    ASSERT_TRUE(odd.Attached()) << SDL_GetError();
    odd.RawAxis(3, -32768); // the mapping's left stick up
    const float before = EyeZ();
    EXPECT_FALSE(Cycle());
    ASSERT_EQ(Pads.size(), 1u);
    EXPECT_NEAR(before - EyeZ(), 1, 1e-3);
    odd.RawButton(2, true); // the mapping's Back
    EXPECT_TRUE(Cycle());
}

} // namespace
