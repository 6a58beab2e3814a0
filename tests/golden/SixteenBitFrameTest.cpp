// The 16-bit off-screen frame, widened to 8 bits a channel, shows colours as
// a 5-6-5 display does: full scale stays 255, none stays 0, and a mid grey
// stays near the middle. The 16-bit golden pictures rest on this.
#include "tests/support/GLTest.h"

#include "gfx/GL.h"

#include <stdexcept>

namespace {

TEST(SixteenBitFrameTest, ChannelsWidenToTheirFullRange) {
    OffscreenGL gl(8, 8, 16);
    ASSERT_EQ(gl.ColourBits(), 16);
    struct Case {
        float r, g, b;
        Rgba want;
        int tolerance;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, {255, 255, 255, 255}, 0},
        {0.0f, 0.0f, 0.0f, {0, 0, 0, 255}, 0},
        {1.0f, 0.0f, 0.0f, {255, 0, 0, 255}, 0},
        {0.0f, 1.0f, 0.0f, {0, 255, 0, 255}, 0},
        {0.0f, 0.0f, 1.0f, {0, 0, 255, 255}, 0},
        // One step of 5 bits is about 8 levels.
        {0.5f, 0.5f, 0.5f, {128, 128, 128, 255}, 8},
    };
    for (const Case& c : cases) {
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const Rgba corner = gl.PixelFromTop(0, 0);
        const Rgba last = gl.PixelFromTop(7, 7);
        EXPECT_TRUE(Near(corner, c.want.r, c.want.g, c.want.b, c.tolerance))
            << int(corner.r) << " " << int(corner.g) << " " << int(corner.b);
        EXPECT_EQ(last.r, corner.r);
        EXPECT_EQ(last.b, corner.b);
        EXPECT_EQ(corner.a, 255);
    }
    EXPECT_THROW(OffscreenGL(8, 8, 24), std::runtime_error);
}

} // namespace
