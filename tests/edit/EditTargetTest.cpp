// The cell the centre of the view points at: the first wall or block face
// the view ray meets within ten cells, or else the ground cell it meets.
#include "edit/EditMode.h"
#include "gfx/Projection.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The pitch that looks down at the ground `run` units ahead of an eye at height 0.
float DownTo(float run) {
    return static_cast<float>(std::atan2(3.0, run) * 180.0 / M_PI);
}

struct Case {
    const char* name;
    int column, row;  // the eye on this cell's centre, at height 0
    float yaw, pitch; // degrees
    bool found;       // then:
    int hitColumn, hitRow, placeColumn, placeRow;
    bool face;
};

TEST(EditTarget, FollowsTheViewRayToAFaceOrTheGround) {
    LevelCells ground = CellsOfLevelText("");
    ground.Set(20, 15, 'R'); // a lone wall ...
    ground.Set(30, 30, 'I'); // ... an invisible block ...
    ground.Set(30, 28, 'P'); // ... and a floor tile, which stops nothing
    ground.Set(10, 5, 'B');
    const Case cases[] = {
        {"about 14 degrees down: two cells ahead", 40, 19, 0.0f, 14.0f, true, 40, 17, 40, 17,
         false},
        {"the ground one cell ahead", 40, 19, 0.0f, DownTo(6.0f), true, 40, 18, 40, 18, false},
        {"to the right (east) of the eye", 20, 20, 90.0f, DownTo(12.0f), true, 22, 20, 22, 20,
         false},
        {"to the left (west)", 20, 20, 270.0f, DownTo(12.0f), true, 18, 20, 18, 20, false},
        {"behind (south)", 20, 20, 180.0f, DownTo(18.0f), true, 20, 23, 20, 23, false},
        {"straight down: the eye's own cell", 20, 20, 0.0f, 90.0f, true, 20, 20, 20, 20, false},
        {"a wall's south face", 20, 20, 0.0f, 0.0f, true, 20, 15, 20, 16, true},
        {"its north face", 20, 10, 180.0f, 0.0f, true, 20, 15, 20, 14, true},
        {"its west face", 15, 15, 90.0f, 0.0f, true, 20, 15, 19, 15, true},
        {"its east face", 25, 15, 270.0f, 0.0f, true, 20, 15, 21, 15, true},
        {"a face above the ground the ray would meet", 20, 18, 0.0f, DownTo(30.0f), true, 20, 15,
         20, 16, true},
        {"a block's face too", 30, 33, 0.0f, 0.0f, true, 30, 30, 30, 31, true},
        {"over a floor tile to the ground", 30, 26, 180.0f, DownTo(12.0f), true, 30, 28, 30, 28,
         false},
        {"slightly up at a near wall", 20, 17, 0.0f, -10.0f, true, 20, 15, 20, 16, true},
        {"up past the storey before the wall", 20, 25, 0.0f, -10.0f, false, 0, 0, 0, 0, false},
        {"a wall 10 cells off is in reach", 10, 15, 0.0f, 0.0f, true, 10, 5, 10, 6, true},
        {"one 11 cells off is not", 10, 16, 0.0f, 0.0f, false, 0, 0, 0, 0, false},
        {"the ground 10 cells off is in reach", 20, 40, 0.0f, DownTo(59.0f), true, 20, 30, 20, 30,
         false},
        {"past 10 cells of ground: nothing", 20, 40, 0.0f, DownTo(61.0f), false, 0, 0, 0, 0, false},
        {"level over open ground: nothing", 35, 35, 90.0f, 0.0f, false, 0, 0, 0, 0, false},
        {"straight up: nothing", 20, 20, 0.0f, -90.0f, false, 0, 0, 0, 0, false},
        {"out over the fence: nothing", 40, 19, 90.0f, DownTo(12.0f), false, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditTarget t =
            FindEditTarget(CellX(c.column), 0.0f, CellZ(c.row), c.yaw, c.pitch, ground);
        ASSERT_EQ(t.found, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(t.column, c.hitColumn);
        EXPECT_EQ(t.row, c.hitRow);
        EXPECT_EQ(t.placeColumn, c.placeColumn);
        EXPECT_EQ(t.placeRow, c.placeRow);
        EXPECT_EQ(t.face, c.face);
    }
}

TEST(EditTarget, AnEyeOffCentreFindsTheCellUnderTheRayToATenthOfAUnit) {
    const LevelCells ground = CellsOfLevelText("");
    // Half a unit south of row 20's north edge, east of the column's centre.
    const float eyeX = CellX(20) + 2.5f, eyeZ = CellZ(20) - 2.5f;
    const EditTarget near = FindEditTarget(eyeX, 0.0f, eyeZ, 0.0f, DownTo(0.4f), ground);
    const EditTarget over = FindEditTarget(eyeX, 0.0f, eyeZ, 0.0f, DownTo(0.6f), ground);
    ASSERT_TRUE(near.found && over.found);
    EXPECT_EQ(near.column, 20);
    EXPECT_EQ(near.row, 20);
    EXPECT_EQ(over.column, 20);
    EXPECT_EQ(over.row, 19);
    // A little to the east instead: across the column's edge 0.5 units away.
    const EditTarget east = FindEditTarget(eyeX, 0.0f, eyeZ, 90.0f, DownTo(0.6f), ground);
    ASSERT_TRUE(east.found);
    EXPECT_EQ(east.column, 21);
    EXPECT_EQ(east.row, 20);
}

// A point of the picture, unprojected to the ray through it (a tap's way in
// the page), aims at what is drawn there: for ground cells in view, the
// centre of the cell projected into the picture by the frame's own matrices
// and back gives the view angles whose target is that cell.
TEST(EditTarget, ThePointOfThePictureACellIsDrawnAtAimsAtThatCell) {
    const LevelCells ground = CellsOfLevelText("");
    struct View {
        const char* name;
        int width, height; // the picture, pixels
        int column, row;   // the eye on this cell's centre, at height 0
        float yaw, pitch;
        int cells[4][2]; // ground cells in view
    } views[] = {
        {"the start view, 640 x 480", 640, 480, 40, 19, 0.0f, 0.0f,
         {{40, 17}, {39, 17}, {39, 16}, {40, 14}}},
        {"a phone's picture, looking east and down", 2194, 1014, 20, 20, 90.0f, 25.0f,
         {{22, 20}, {22, 19}, {23, 21}, {21, 20}}},
        {"turned south-west, looking down", 800, 600, 10, 10, 225.0f, 30.0f,
         {{9, 11}, {8, 12}, {8, 11}, {9, 12}}},
    };
    for (const View& v : views) {
        ScreenWidth = v.width;
        ScreenHeight = v.height;
        PlaceViewer(v.column, v.row);
        Yaw = v.yaw;
        Pitch = v.pitch;
        // The centre of the picture is the view itself.
        float yaw = 0, pitch = 0;
        ViewAnglesThrough(0.5, 0.5, yaw, pitch);
        EXPECT_NEAR(yaw, v.yaw, 1e-3) << v.name;
        EXPECT_NEAR(pitch, v.pitch, 1e-3) << v.name;
        const Matrix4 toClip = MultiplyMatrices(
            PerspectiveMatrix(kWorldFieldOfView, static_cast<double>(v.width) / v.height,
                              kWorldNear, kWorldFar),
            ViewMatrix());
        for (const auto& cell : v.cells) {
            SCOPED_TRACE(std::string(v.name) + ": cell " + std::to_string(cell[0]) + "," +
                         std::to_string(cell[1]));
            const double point[4] = {CellX(cell[0]), kGroundY, CellZ(cell[1]), 1.0};
            double clip[4] = {0, 0, 0, 0};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    clip[r] += toClip.m[c * 4 + r] * point[c];
            ASSERT_GT(clip[3], 0.0);
            const double across = (clip[0] / clip[3] + 1.0) / 2.0;
            const double down = (1.0 - clip[1] / clip[3]) / 2.0;
            ASSERT_TRUE(across > 0.0 && across < 1.0 && down > 0.0 && down < 1.0)
                << "not in the picture: " << across << ", " << down;
            ViewAnglesThrough(across, down, yaw, pitch);
            const EditTarget target = FindEditTarget(-PosX, -PosY, -PosZ, yaw, pitch, ground);
            ASSERT_TRUE(target.found);
            EXPECT_EQ(target.column, cell[0]);
            EXPECT_EQ(target.row, cell[1]);
        }
    }
    ScreenWidth = ScreenHeight = 0;
    ResetViewer();
}

} // namespace
