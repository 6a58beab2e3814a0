// A scene for the frame tests: every texture slot filled with a solid colour
// of its own, map items placed by grid cell, the eye placed by cell, yaw,
// pitch and height, frames drawn the game's way, and pixel checks that name
// the colour they found.
#pragma once

#include "game/GameRuntime.h"
#include "gfx/Materials.h"
#include "gfx/WorldLists.h"
#include "tests/support/GLTest.h"
#include "tests/support/WorldFixtures.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    uint8_t r, g, b;
};

// One colour per texture slot, far enough apart to tell any two of them apart.
constexpr Colour kFrontSky{220, 40, 40};
constexpr Colour kBackSky{40, 220, 40};
constexpr Colour kLeftSky{40, 40, 220};
constexpr Colour kRightSky{220, 220, 40};
constexpr Colour kUpSky{220, 40, 220};
constexpr Colour kGround{40, 220, 220};
constexpr Colour kFence{120, 80, 20};
constexpr Colour kMuro01{250, 140, 0};
constexpr Colour kMuro02{0, 140, 250};
constexpr Colour kPiso{140, 0, 250};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};

// The frame is 640 x 480; its centre pixel looks straight along the view.
constexpr int kCentreX = 320;
constexpr int kCentreY = 240;

inline ::testing::AssertionResult Shows(Rgba pixel, Colour want) {
    if (Near(pixel, want.r, want.g, want.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel is (" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b)
           << "), expected (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

class SceneTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        TexFront = Solid(kFrontSky);
        TexBack = Solid(kBackSky);
        TexLeft = Solid(kLeftSky);
        TexRight = Solid(kRightSky);
        TexUp = Solid(kUpSky);
        TexDown = Solid(kGround);
        TexMuro = Solid(kFence);
        TexMuro01 = Solid(kMuro01);
        TexMuro02 = Solid(kMuro02);
        TexPiso01 = Solid(kPiso);
    }

    static uint32_t Solid(Colour c) { return SolidTexture(c.r, c.g, c.b); }

    // The eye on the centre of a cell at a height above the eye's usual 0.
    static void View(int column, int row, float yaw, float pitch, float height = 0.0f) {
        PlaceViewer(column, row);
        Yaw = yaw;
        Pitch = pitch;
        PosY = -height;
    }

    // The pitch that puts a point rise units above the eye and run units
    // ahead of it on the centre pixel.
    static float PitchToward(float rise, float run) {
        return static_cast<float>(-std::atan2(rise, run) * 180.0 / M_PI);
    }

    // One frame of the world as placed so far, drawn the game's way: the
    // world's lists built from the item lists, then RenderFrame.
    static void Frame() {
        BuildWorldLists();
        RenderFrame();
    }

    Rgba Pixel(int x, int y) const { return gl->PixelFromTop(x, y); }
    Rgba Centre() const { return Pixel(kCentreX, kCentreY); }
};
