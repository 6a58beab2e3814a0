// The drawing tests' fixture on the shared off-screen context, and the small
// pixel and texture helpers they share.
#pragma once

#include "offscreen/OffscreenGL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A test fixture holding a 640 x 480 off-screen context, with the world state
// reset before and after every test and the message box handler replaced by
// one that records.
class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The current ScreenWidth x ScreenHeight made into viewport and projection,
    // as the game window's first size message does.
    void SizeWindow(int width, int height);

    // A 2 x 2 texture of one colour, for telling surfaces apart in pixel probes.
    static uint32_t SolidTexture(uint8_t r, uint8_t g, uint8_t b);

    std::unique_ptr<OffscreenGL> gl;
};

// A 2 x 2 texture from four R, G, B texels, bottom row first as GL takes them.
uint32_t Texture2x2(const uint8_t texels[4][3]);

// Every message box shown since the last reset, as "caption|text".
std::vector<std::string>& RecordedMessageBoxes();
void RecordMessageBoxes(); // installs the recorder and clears it

// True when the two colours differ by at most tolerance per channel.
bool Near(Rgba pixel, uint8_t r, uint8_t g, uint8_t b, int tolerance = 8);
