// The map overlay: where walls and the viewer's arrow land, which way the
// arrow points, and when the world drawn afterwards covers it.
#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"
#include "tests/support/GLTest.h"
#include "tests/support/WorldFixtures.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <cmath>
#include <string>

namespace {

class MinimapTest : public GLTest {
  protected:
    // The state the frame sets up for the map: orthographic pixels with y up,
    // no texturing, front faces culled, depth testing on; black background.
    void BeginMapPass() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ::BeginMapPass(ScreenWidth, ScreenHeight);
        glEnable(GL_DEPTH_TEST);
    }

    // The pixel whose square contains the GL window point (x, y), y up.
    Rgba At(float x, float y) const {
        return gl->PixelFromTop(static_cast<int>(std::floor(x)),
                                gl->Height() - 1 - static_cast<int>(std::floor(y)));
    }

    static bool IsGrey(Rgba p) { return Near(p, 204, 204, 204, 3); }
    static bool IsRed(Rgba p) { return Near(p, 255, 0, 0, 3); }
    static bool IsBlack(Rgba p) { return Near(p, 0, 0, 0, 0); }
};

// Map pixels sit 63 + x right and 63 + z down from the top-left corner,
// whatever the window height.
TEST_F(MinimapTest, WallsBecomeGreySquaresAtTheirMapPlace) {
    struct Case {
        int height;
        float x, z;   // the wall
        float px, py; // its map point, GL window coordinates
    };
    const Case cases[] = {
        {480, -60, -60, 3, 477},   // first grid cell: top-left corner
        {480, 174, 174, 237, 243}, // last grid cell
        {480, 0, 0, 63, 417},
        {400, -60, -60, 3, 397}, // a shorter window moves the map with its top
        {400, 174, 174, 237, 163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height) + " wall " + std::to_string(c.x) + "," +
                     std::to_string(c.z));
        ResetWorldState();
        SizeWindow(640, c.height);
        PosX = -500; // the arrow well away from the walls
        PosZ = -300;
        AddWall(c.x, c.z, Material::Muro01);
        BeginMapPass();
        DrawMinimap();
        // A 6-pixel square around the point.
        for (float d : {-2.0f, 0.0f, 2.0f}) {
            EXPECT_TRUE(IsGrey(At(c.px + d, c.py))) << "dx " << d;
            EXPECT_TRUE(IsGrey(At(c.px, c.py + d))) << "dy " << d;
        }
        EXPECT_TRUE(IsBlack(At(c.px + 5, c.py)));
        EXPECT_TRUE(IsBlack(At(c.px, c.py - 5)));
    }
}

// The eye at (174, 0, 48) puts the arrow's origin on (237, H - 111); its
// body is a triangle 8 long and 5 wide, turned clockwise by Yaw. Probes are
// pixel centres relative to the origin: one in the wide base, one beside the
// narrow tip where only a wrong heading would put red.
TEST_F(MinimapTest, ArrowSitsOnTheEyeAndTurnsWithYaw) {
    struct Case {
        float yaw;
        float baseX, baseY; // inside the base of the arrow
        float tipX, tipY;   // beside the tip: outside the arrow
    };
    const Case cases[] = {
        {0, 1.5f, -3.5f, 1.5f, 3.5f},   // points up
        {90, -3.5f, 1.5f, 3.5f, 1.5f},  // points right
        {180, 1.5f, 3.5f, 1.5f, -3.5f}, // points down
        {270, 3.5f, 1.5f, -3.5f, 1.5f}, // points left
        {360, 1.5f, -3.5f, 1.5f, 3.5f}, // a full turn is up again
    };
    const float ox = 237, oy = 480 - 111;
    for (const Case& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw));
        PosX = -174;
        PosZ = -48;
        Yaw = c.yaw;
        BeginMapPass();
        DrawMinimap();
        EXPECT_TRUE(IsRed(At(ox + 0.5f, oy - 0.5f))) << "centre";
        EXPECT_TRUE(IsRed(At(ox - 0.5f, oy - 0.5f))) << "centre";
        EXPECT_TRUE(IsRed(At(ox + c.baseX, oy + c.baseY))) << "base";
        EXPECT_TRUE(IsBlack(At(ox + c.tipX, oy + c.tipY))) << "beside the tip";
        EXPECT_TRUE(IsBlack(At(ox + 7, oy))) << "outside";
        EXPECT_TRUE(IsBlack(At(ox, oy - 7))) << "outside";
    }
}

// Only walls are mapped: with none, the arrow is all there is, and the
// colour left for the world passes is white.
TEST_F(MinimapTest, WithoutWallsOnlyTheArrowIsDrawn) {
    PutItem(Blocks, BlockCount, 0, 0, Material::Muro01);
    PutItem(Floors, FloorCount, 6, 0, Material::Muro01);
    PutItem(Slabs, SlabCount, 12, 0, Material::Muro01);
    PutItem(Rails, RailCount, 18, 0, Material::Muro01);
    PutItem(Towers, TowerCount, 24, 0, Material::Muro01);
    PosX = -100;
    PosZ = -100;
    BeginMapPass();
    DrawMinimap();
    const int ox = 163, oyFromTop = 163;
    int red = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            Rgba p = gl->PixelFromTop(x, y);
            if (IsBlack(p))
                continue;
            ASSERT_TRUE(IsRed(p)) << x << "," << y;
            EXPECT_LE(std::abs(x - ox), 4) << x << "," << y;
            EXPECT_LE(std::abs(y - oyFromTop), 4) << x << "," << y;
            ++red;
        }
    EXPECT_GT(red, 10);
    const float* colour = DrawColour();
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
}

// The map lies near the front of the depth range: a world surface drawn
// afterwards in the world projection covers it only within about half a unit
// of the eye.
TEST_F(MinimapTest, OnlyAWorldSurfaceVeryNearTheEyeCoversTheMap) {
    struct Case {
        float distance;
        bool covers;
    };
    const Case cases[] = {{0.51f, true}, {0.55f, false}, {5.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        ResetWorldState();
        SizeWindow(640, 480);
        AddWall(-60, -60, Material::Muro01);
        PosX = -174;
        PosZ = -48;
        BeginMapPass();
        DrawMinimap();

        LoadWorldProjection(640, 480);
        SetModelViewMatrix(IdentityMatrix());
        glCullFace(GL_BACK);
        SetDrawColour(0, 0, 1);
        const float s = c.distance * 2; // wider than the view
        const DrawVertex corners[4] = {{-s, -s, -c.distance, 0, 0},
                                       {s, -s, -c.distance, 0, 0},
                                       {s, s, -c.distance, 0, 0},
                                       {-s, s, -c.distance, 0, 0}};
        UseShading(Shading::Colour);
        DrawQuads(corners, 1);

        EXPECT_TRUE(Near(gl->PixelFromTop(320, 240), 0, 0, 255, 3)) << "the surface is drawn";
        Rgba wall = At(3, 477);
        Rgba arrow = At(237.5f, 480 - 111.5f);
        if (c.covers) {
            EXPECT_TRUE(Near(wall, 0, 0, 255, 3));
            EXPECT_TRUE(Near(arrow, 0, 0, 255, 3));
        } else {
            EXPECT_TRUE(IsGrey(wall));
            EXPECT_TRUE(IsRed(arrow));
        }
    }
}

// Drawn larger, the map keeps to a modest share of a phone's picture: the
// overlays' scale, lowered while the map's 240-pixel square would take more
// than 30 % of the shorter side, never below 1.
TEST(MinimapScale, KeepsTheMapToAShareOfTheShorterSide) {
    struct Case {
        int width, height, overlayScale;
        int scale;
    };
    const Case cases[] = {
        {640, 480, 1, 1},                       // the desktop's own size: as it always was
        {1024, 768, 1, 1},  {640, 480, 0, 1},   // no scale set
        {2189, 947, 3, 1},                      // a phone on its side, 844 x 390 at 2.6
        {993, 2086, 3, 1},                      // the same phone upright
        {3840, 2160, 2, 2},                     // a large screen at 2: the map still small in it
        {3840, 2160, 4, 2}, {1600, 1200, 2, 1}, // 480 pixels would be 40 % of the height
    };
    const int32_t width = ScreenWidth, height = ScreenHeight, overlayScale = OverlayScale;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.overlayScale));
        ScreenWidth = c.width;
        ScreenHeight = c.height;
        OverlayScale = c.overlayScale;
        EXPECT_EQ(MinimapScale(), c.scale);
        EXPECT_EQ(MapAreaHeight(), c.height / c.scale);
        EXPECT_EQ(MapAreaWidth(), c.width / c.scale);
    }
    ScreenWidth = width;
    ScreenHeight = height;
    OverlayScale = overlayScale;
}

} // namespace
