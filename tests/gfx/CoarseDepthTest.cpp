// The coarse depth hides a box only when nearer faces cover every pixel it
// could reach: anything peeking round an edge, through a gap, sitting on the
// occluder's plane or reaching the near plane stays drawn.
#include "gfx/CoarseDepth.h"
#include "gfx/Projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A 640 x 480 view with the game's lens (gfx/Projection), the eye at the
// origin looking down -z: clip coordinates straight from the projection.
void GameProjection(double clip[16]) {
    const double nearPlane = kWorldNear, farPlane = kWorldFar;
    const double f = 1.0 / std::tan(kWorldFieldOfView / 2.0 * 3.14159265358979323846 / 180.0);
    for (int n = 0; n < 16; ++n)
        clip[n] = 0.0;
    clip[0] = f / (640.0 / 480.0);
    clip[5] = f;
    clip[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    clip[11] = -1.0;
    clip[14] = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
}

// A wall facing the eye at depth z, from x0 to x1 and y0 to y1.
struct Wall {
    float x0, x1, y0, y1, z;
};

struct Case {
    const char* what;
    std::vector<Wall> walls;
    float low[3], high[3];
    bool hidden;
};

TEST(CoarseDepthTest, HidesOnlyBoxesWhollyBehindNearerFaces) {
    const Case cases[] = {
        {"behind the middle of a wall", {{-2, 2, -2, 2, -10}}, {-1, -1, -30}, {1, 1, -20}, true},
        {"no occluder at all", {}, {-1, -1, -30}, {1, 1, -20}, false},
        {"in front of the wall", {{-2, 2, -2, 2, -10}}, {-1, -1, -9}, {1, 1, -5}, false},
        // The wall's outline at depth 20 reaches x = 4.
        {"just round the wall's edge",
         {{-2, 2, -2, 2, -10}},
         {3.9f, -1, -21},
         {4.2f, 1, -20},
         false},
        {"above the wall's top", {{-2, 2, -2, 2, -10}}, {-1, 3.5f, -21}, {1, 4.5f, -20}, false},
        {"touching the wall's back", {{-2, 2, -2, 2, -10}}, {-1, -1, -12}, {1, 1, -10.001f}, false},
        {"reaching the near plane",
         {{-2, 2, -2, 2, -10}},
         {-0.1f, -0.1f, -30},
         {0.1f, 0.1f, 0},
         false},
        {"behind two walls meeting edge to edge",
         {{-2, 0, -2, 2, -10}, {0, 2, -2, 2, -10}},
         {-1, -1, -30},
         {1, 1, -20},
         true},
        {"behind a gap of a pixel between two walls",
         {{-2, -0.01f, -2, 2, -10}, {0.01f, 2, -2, 2, -10}},
         {-1, -1, -30},
         {1, 1, -20},
         false},
        {"behind a wall that reaches the near plane",
         {{-2, 2, -2, 2, -0.4f}},
         {-0.1f, -0.1f, -30},
         {0.1f, 0.1f, -20},
         false},
    };
    double clip[16];
    GameProjection(clip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoarseDepth depth;
        depth.Begin(640, 480, clip);
        for (const Wall& w : c.walls) {
            const float corners[4][3] = {
                {w.x0, w.y0, w.z}, {w.x1, w.y0, w.z}, {w.x1, w.y1, w.z}, {w.x0, w.y1, w.z}};
            depth.AddOccluder(corners);
        }
        EXPECT_EQ(depth.Hides(c.low, c.high), c.hidden);
    }
}

TEST(CoarseDepthTest, AnEmptyViewportHidesNothing) {
    double clip[16];
    GameProjection(clip);
    CoarseDepth depth;
    depth.Begin(0, 0, clip);
    const float corners[4][3] = {{-2, -2, -10}, {2, -2, -10}, {2, 2, -10}, {-2, 2, -10}};
    depth.AddOccluder(corners);
    const float low[3] = {-1, -1, -30}, high[3] = {1, 1, -20};
    EXPECT_FALSE(depth.Hides(low, high));
}

} // namespace
