// Mouse look, the steps the arrow keys take, and collision.
#include "tests/support/WorldFixtures.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"
#include "world/WorldReset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The four steps, named after the arrows that take them (game/Controls walks
// them for the keys held; tests/game ties the keys to them).
constexpr StepDirection kLeft = StepDirection::Left, kUp = StepDirection::Forward,
                        kRight = StepDirection::Right, kDown = StepDirection::Back;

class Walking : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        // The eye in open ground at cell (20, 20) = (54, 0, 54).
        PlaceViewer(20, 20);
        FrameTime = 80; // one unit per step
    }
    void TearDown() override { ResetWorld(); }

    static float EyeX() { return -PosX; }
    static float EyeZ() { return -PosZ; }

    // One cycle's walking with those arrows held: each step probed and
    // taken in turn, as the game's movement does.
    static void Press(std::initializer_list<StepDirection> steps) {
        for (StepDirection step : steps) {
            float dx = 0, dz = 0;
            StepDelta(step, dx, dz);
            MoveViewerBy(dx, dz);
        }
    }
};

TEST(TurnView, WrapsYawAndClampsPitch) {
    struct Case {
        float yaw, pitch;
        int dx, dy;
        float wantYaw, wantPitch;
    } cases[] = {
        {359, 0, 20, 0, 1, 0},      // past 360 wraps to 1
        {1, 0, -20, 0, 359, 0},     // below 0 wraps to 359
        {0, 85, 0, 100, 0, 90},     // looking down stops at 90
        {0, -85, 0, -100, 0, -90},  // looking up stops at -90
        {90, 10, 5, -5, 90.5, 9.5}, // fractions of a degree
        {0, 0, 3600, 0, 360, 0},    // exactly 360 is kept
    };
    for (const Case& c : cases) {
        ResetWorld();
        Yaw = c.yaw;
        Pitch = c.pitch;
        TurnView(c.dx, c.dy);
        EXPECT_NEAR(Yaw, c.wantYaw, 1e-4) << c.yaw << " + " << c.dx;
        EXPECT_NEAR(Pitch, c.wantPitch, 1e-4) << c.pitch << " + " << c.dy;
    }
    ResetWorld();
}

TEST_F(Walking, EachKeyMovesOneStepTheRightWay) {
    struct Case {
        float yaw;
        StepDirection key;
        float eyeDx, eyeDz;
    } cases[] = {
        {0, kUp, 0, -1},  {0, kDown, 0, 1},   {0, kLeft, -1, 0},  {0, kRight, 1, 0},
        {90, kUp, 1, 0},  {90, kDown, -1, 0}, {90, kLeft, 0, -1}, {90, kRight, 0, 1},
        {180, kUp, 0, 1}, {270, kUp, -1, 0},
    };
    for (const Case& c : cases) {
        PlaceViewer(20, 20);
        Yaw = c.yaw;
        Press({c.key});
        EXPECT_NEAR(EyeX() - 54, c.eyeDx, 1e-4) << "yaw " << c.yaw << " step " << int(c.key);
        EXPECT_NEAR(EyeZ() - 54, c.eyeDz, 1e-4) << "yaw " << c.yaw << " step " << int(c.key);
    }
}

TEST_F(Walking, TheStepFollowsTheFrameTime) {
    struct Case {
        float frameTime, distance;
    } cases[] = {
        {80, 1},        {0, 0},        {16, 0.2f},
        {240, 3},       {250, 3.125f}, // the longest frame that counts in full
        {600, 3.125f},                 // a stall counts as 250 ms
        {5000, 3.125f}, {-16, 0},      // a clock that went backwards moves nothing
    };
    for (const Case& c : cases) {
        PlaceViewer(20, 20);
        FrameTime = c.frameTime;
        Press({kUp});
        EXPECT_NEAR(54 - EyeZ(), c.distance, 1e-4) << "frame time " << c.frameTime;
    }
}

TEST_F(Walking, PitchDoesNotChangeTheStep) {
    Pitch = 80;
    Press({kUp});
    EXPECT_NEAR(EyeZ(), 53, 1e-4);
    EXPECT_FLOAT_EQ(PosY, 0);
}

TEST_F(Walking, LeftAndRightTogetherCancelInOpenGround) {
    Yaw = 30;
    Press({kLeft, kRight});
    EXPECT_NEAR(EyeX(), 54, 1e-4);
    EXPECT_NEAR(EyeZ(), 54, 1e-4);
}

// Walls and invisible blocks stop the viewer alike; only walls are drawn.
static const struct Obstacle {
    const char* name;
    void (*add)(float x, float z);
} kObstacles[] = {
    {"wall", [](float x, float z) { AddWall(x, z); }},
    {"invisible block", [](float x, float z) { PutItem(Blocks, BlockCount, x, z); }},
};

TEST_F(Walking, HeadOnIntoAnObstacleGoesNowhere) {
    for (const Obstacle& obstacle : kObstacles) {
        SCOPED_TRACE(obstacle.name);
        ResetWorld();
        FrameTime = 80;
        PlaceViewer(20, 20);
        obstacle.add(54, 54 - 6);                 // the next cell ahead (toward -Z)
        PosZ = -(54 - 6 + kCollisionHalf + 0.5f); // eye 0.5 outside the obstacle's reach
        const float before = PosZ;
        Press({kUp});
        EXPECT_FLOAT_EQ(PosZ, before);
        EXPECT_NEAR(EyeX(), 54, 1e-4);
    }
}

// Diagonally into an obstacle, the blocked part of the step is dropped and the
// other part survives: along X when the obstacle is ahead in -Z, along Z when
// it is to the +X side.
TEST_F(Walking, DiagonallyIntoAnObstacleSlidesAlongIt) {
    constexpr float kReach = kCollisionHalf + 0.5f; // eye 0.5 outside the obstacle's reach
    constexpr float kDiagonal = 0.7071f;            // one unit at 45 degrees, on each axis
    struct Case {
        const char* name;
        float obstacleX, obstacleZ;
        float eyeX, eyeZ;   // start
        float wantX, wantZ; // after one step at yaw 45 (toward +X and -Z)
    } cases[] = {
        {"ahead: slides along X", 54, 54 - 6, 54, 54 - 6 + kReach, 54 + kDiagonal, 54 - 6 + kReach},
        {"to the side: slides along Z", 54 + 6, 54, 54 + 6 - kReach, 54, 54 + 6 - kReach,
         54 - kDiagonal},
    };
    for (const Obstacle& obstacle : kObstacles)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(obstacle.name) + ", " + c.name);
            ResetWorld();
            FrameTime = 80;
            obstacle.add(c.obstacleX, c.obstacleZ);
            PosX = -c.eyeX;
            PosZ = -c.eyeZ;
            Yaw = 45;
            Press({kUp});
            EXPECT_NEAR(EyeX(), c.wantX, 1e-3);
            EXPECT_NEAR(EyeZ(), c.wantZ, 1e-3);
        }
}

TEST_F(Walking, FloorsAndUpperStoreysNeverBlock) {
    AppendItem(Floors, FloorCount, {54, 0, 54 - 6, Material::None});
    AppendItem(Slabs, SlabCount, {54, 0, 54 - 6, Material::None});
    AppendItem(Rails, RailCount, {54, 0, 54 - 6, Material::None});
    AppendItem(Towers, TowerCount, {54, 0, 54 - 6, Material::None});
    FrameTime = 3 * 80;
    Press({kUp});
    Press({kUp});
    EXPECT_NEAR(EyeZ(), 48, 1e-4);
}

TEST_F(Walking, TheObstacleEdgeAndTheMapBoundsAreFreeExactlyOnTheLine) {
    struct Case {
        const char* name;
        float posX, posZ;
        bool wall;
        bool blocked;
    } cases[] = {
        {"3.7 from a wall centre", -(54 + kCollisionHalf), -54, true, false},
        {"just inside 3.7", -(54 + 3.69f), -54, true, true},
        {"inside on both axes only", -(54 + 1.0f), -(54 + kCollisionHalf), true, false},
        {"on the low bound", -175.0f, -54, false, false},
        {"past the low bound", -175.01f, -54, false, true},
        {"on the high bound", 61.0f, -54, false, false},
        {"past the high bound", -54, 61.01f, false, true},
    };
    for (const Case& c : cases) {
        ResetWorld();
        if (c.wall)
            AddWall(54, 54);
        PosX = c.posX;
        PosZ = c.posZ;
        EXPECT_EQ(HitsObstacle(-1), c.blocked) << c.name;
    }
}

// However long the last frame was, walking straight at a wall or a block
// ends on the near side of it; an ordinary frame's step is what it always was.
TEST_F(Walking, NoFrameIsLongEnoughToPassThroughAnObstacle) {
    constexpr float kWallZ = 54 - 12; // two cells ahead (toward -Z)
    struct Case {
        const char* name;
        float frameTime;
        int frames;
    } cases[] = {
        {"16 ms frames", 16, 200},
        {"600 ms frames", 600, 20},
        {"5 s frames", 5000, 20},
        // The tick counter wrapping between two reads: 5 - 10 as 32-bit unsigned.
        {"wrapped tick counter", static_cast<float>(uint32_t{5} - uint32_t{10}), 20},
    };
    for (const Obstacle& obstacle : kObstacles)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(obstacle.name) + ", " + c.name);
            ResetWorld();
            PlaceViewer(20, 20);
            obstacle.add(54, kWallZ);
            FrameTime = c.frameTime;
            for (int i = 0; i < c.frames; ++i) {
                Press({kUp});
                ASSERT_GE(EyeZ(), kWallZ + kCollisionHalf) << "after frame " << i;
            }
            // Walked up against it: stopped within one ordinary step of its reach.
            EXPECT_LT(EyeZ(), kWallZ + kCollisionHalf + 3.125f);
        }
}

TEST_F(Walking, AnOrdinaryFrameStepsExactlyAsBefore) {
    // The step as one move of FrameTime / 80 along the view, to the last bit.
    for (float frameTime : {16.0f, 17.0f, 33.0f, 250.0f})
        for (float yaw : {0.0f, 33.0f, 271.5f}) {
            PlaceViewer(20, 20);
            FrameTime = frameTime;
            Yaw = yaw;
            const double forward = -yaw * M_PI / 180.0;
            const float wantX = PosX + static_cast<float>(std::sin(forward) * (frameTime / 80.0));
            const float wantZ = PosZ + static_cast<float>(std::cos(forward) * (frameTime / 80.0));
            Press({kUp});
            EXPECT_EQ(PosX, wantX) << frameTime << " ms at yaw " << yaw;
            EXPECT_EQ(PosZ, wantZ) << frameTime << " ms at yaw " << yaw;
        }
}

// MoveViewerBy: a long move goes all the way in open ground, stops at the near
// side of what it meets, and slides along it.
TEST_F(Walking, ALongMoveIsProbedAllTheWay) {
    // Walking into the wall, the last piece that fits may stop short of the
    // wall's reach by up to one piece (3.7): wantZ is the reach, and the eye
    // ends between it and one piece before it.
    struct Case {
        const char* name;
        bool wall;          // a wall at world (54, 42)
        float eyeX, eyeZ;   // start
        float moveX, moveZ; // eye displacement
        float wantX, wantZ; // where the eye ends
        bool stopsAtWall;
    } cases[] = {
        {"open ground, 20 units toward -Z", false, 54, 54, 0, -20, 54, 34, false},
        {"open ground, diagonal", false, 54, 54, 15, -15, 69, 39, false},
        {"through the wall's place", true, 54, 54, 0, -40, 54, 42 + kCollisionHalf, true},
        {"diagonally into it: slides along X", true, 54, 54, 3, -40, 57, 42 + kCollisionHalf, true},
        {"sideways along its face", true, 40, 42 + kCollisionHalf, 30, 0, 70, 42 + kCollisionHalf,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        if (c.wall)
            AddWall(54, 42);
        PosX = -c.eyeX;
        PosZ = -c.eyeZ;
        MoveViewerBy(-c.moveX, -c.moveZ);
        EXPECT_NEAR(EyeX(), c.wantX, 1e-3);
        if (c.stopsAtWall) {
            EXPECT_GE(EyeZ(), c.wantZ);
            EXPECT_LT(EyeZ(), c.wantZ + kCollisionHalf);
        } else {
            EXPECT_NEAR(EyeZ(), c.wantZ, 1e-3);
        }
    }
}

TEST_F(Walking, AWildMoveStaysInsideTheFence) {
    struct Case {
        const char* name;
        float dx, dz;
    } cases[] = {
        {"huge", -1e30f, -1e30f},
        {"infinite", -INFINITY, 0},
        {"not a number", NAN, 1},
    };
    for (const Case& c : cases) {
        PlaceViewer(20, 20);
        MoveViewerBy(c.dx, c.dz);
        EXPECT_FALSE(HitsObstacle(-1)) << c.name;
        EXPECT_TRUE(std::isfinite(PosX) && std::isfinite(PosZ)) << c.name;
    }
}

TEST_F(Walking, TheFenceKeepsTheViewerInside) {
    // At the east edge, walking east, the eye stops 2 units inside the fence.
    PlaceViewer(40, 20);
    Yaw = 90;
    for (int i = 0; i < 10; ++i)
        Press({kUp});
    EXPECT_LE(EyeX(), 175.0f);
    EXPECT_GT(EyeX(), 174.0f);
}

} // namespace
