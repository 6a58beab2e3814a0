// The off-screen context itself: it clears, draws and reads back.
#include "tests/support/GLTest.h"

#include "gfx/GL.h"

TEST_F(GLTest, ClearsAndDrawsAQuadThatCanBeReadBack) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS); // the left half of the frame
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    EXPECT_TRUE(Near(gl->PixelFromTop(100, 10), 255, 0, 0));
    EXPECT_TRUE(Near(gl->PixelFromTop(600, 470), 0, 0, 255));
}
