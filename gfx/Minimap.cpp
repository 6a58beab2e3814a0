// Minimap: the top-left map overlay.
#include "gfx/Minimap.h"

#include "gfx/Projection.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <GL/gl.h>

static constexpr float kWallPointSize = 6.0f;
static constexpr float kWallGrey = 0.8f;
static constexpr float kArrowHalfLength = 4.0f;
static constexpr float kArrowHalfWidth = 2.5f;

void BeginMapPass(int32_t width, int32_t height) {
    glMatrixMode(GL_PROJECTION);
    LoadMapProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glCullFace(GL_FRONT);
}

void DrawMinimap() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    const float mapTop = static_cast<float>(ScreenHeight) - kMapOrigin;
    glTranslatef(kMapOrigin - PosX, mapTop + PosZ, kMapDepth);
    glRotatef(-Yaw, 0.0f, 0.0f, 1.0f);
    // Wound clockwise: the map pass culls front faces.
    glBegin(GL_TRIANGLES);
    glVertex3f(0.0f, kArrowHalfLength, 0.0f);
    glVertex3f(kArrowHalfWidth, -kArrowHalfLength, 0.0f);
    glVertex3f(-kArrowHalfWidth, -kArrowHalfLength, 0.0f);
    glEnd();

    glLoadIdentity();
    glPointSize(kWallPointSize);
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < WallCount && static_cast<size_t>(i) < Walls.size(); ++i) {
        const TMapItem& wall = Walls[static_cast<size_t>(i)];
        glColor3f(kWallGrey, kWallGrey, kWallGrey);
        glVertex3f(kMapOrigin + wall.X, mapTop - wall.Z, kMapDepth);
    }
    glEnd();
    // The world passes draw their textures unmodulated only under white.
    glColor3f(1.0f, 1.0f, 1.0f);
}
