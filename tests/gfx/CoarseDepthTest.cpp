// The coarse depth hides a box only when nearer faces cover every pixel it
// could reach: anything peeking round an edge, through a gap, sitting on the
// occluder's plane or reaching the near plane stays drawn.
#include "gfx/CoarseDepth.h"
#include "gfx/Projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A view of width x height with the game's lens (gfx/Projection), the eye at
// the origin looking down -z: clip coordinates straight from the projection.
void GameProjection(double clip[16], int width = 640, int height = 480) {
    const double nearPlane = kWorldNear, farPlane = kWorldFar;
    const double f = 1.0 / std::tan(kWorldFieldOfView / 2.0 * 3.14159265358979323846 / 180.0);
    for (int n = 0; n < 16; ++n)
        clip[n] = 0.0;
    clip[0] = f / (static_cast<double>(width) / height);
    clip[5] = f;
    clip[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    clip[11] = -1.0;
    clip[14] = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
}

// A wall facing the eye at depth z, from x0 to x1 and y0 to y1, its top edge
// moved `slant` along x (a parallelogram; 0 for a rectangle).
struct Wall {
    float x0, x1, y0, y1, z;
    float slant = 0.0f;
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
        // x = 0 falls on a tile's edge; x = 0.1 within a tile, and the gap
        // then at three places within a cell of several pixels.
        {"behind a gap of a pixel within a tile",
         {{-2, 0.09f, -2, 2, -10}, {0.11f, 2, -2, 2, -10}},
         {-1, -1, -30},
         {1, 1, -20},
         false},
        {"behind a gap a third of a cell on",
         {{-2, 0.098f, -2, 2, -10}, {0.118f, 2, -2, 2, -10}},
         {-1, -1, -30},
         {1, 1, -20},
         false},
        {"behind a gap two thirds of a cell on",
         {{-2, 0.106f, -2, 2, -10}, {0.126f, 2, -2, 2, -10}},
         {-1, -1, -30},
         {1, 1, -20},
         false},
        {"behind a wall that reaches the near plane",
         {{-2, 2, -2, 2, -0.4f}},
         {-0.1f, -0.1f, -30},
         {0.1f, 0.1f, -20},
         false},
        // Slanted edges cross their tiles: only the cells wholly inside count.
        {"behind a slanted wall", {{-3, 3, -3, 3, -10, 1}}, {-1, -1, -30}, {1, 1, -20}, true},
        {"close inside a slanted edge",
         {{-3, 3, -3, 3, -10, 1}},
         {-4.4f, -1, -21},
         {-4.0f, 1, -20},
         true},
        {"peeking past a slanted edge",
         {{-3, 3, -3, 3, -10, 1}},
         {-5.4f, -1, -21},
         {-4.6f, 1, -20},
         false},
    };
    // The game's smallest size and a wide one, whose cells are several pixels.
    const int sizes[][2] = {{640, 480}, {1920, 1080}};
    for (const auto& size : sizes) {
        double clip[16];
        GameProjection(clip, size[0], size[1]);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size[0]));
            CoarseDepth depth;
            depth.Begin(size[0], size[1], clip);
            for (const Wall& w : c.walls) {
                const float corners[4][3] = {{w.x0, w.y0, w.z},
                                             {w.x1, w.y0, w.z},
                                             {w.x1 + w.slant, w.y1, w.z},
                                             {w.x0 + w.slant, w.y1, w.z}};
                depth.AddOccluder(corners);
            }
            EXPECT_EQ(depth.Hides(c.low, c.high), c.hidden);
        }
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
