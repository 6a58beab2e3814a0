// EditOutline: the yellow outlines of the cell edit mode points at.
#include "gfx/EditOutline.h"

#include "gfx/Minimap.h"
#include "gfx/Projection.h"
#include "world/Grid.h"
#include "world/Viewer.h"

#include <GL/gl.h>

static constexpr float kOutlineColour[3] = {1.0f, 1.0f, 0.0f};
static constexpr float kOutlineMargin = 0.05f; // clear of the faces it outlines
static constexpr float kOutlineWidth = 2.0f;
static constexpr float kMapOutlineHalf = 4.0f; // pixels: around the wall's 6-pixel point

void DrawEditOutline(int column, int row, bool groundStorey) {
    const float x = CellX(column), z = CellZ(row);
    const float h = kCellSize / 2.0f + kOutlineMargin;
    const float low = groundStorey ? kGroundY - kOutlineMargin : kStoreyTopY;
    const float high = groundStorey ? kStoreyTopY + kOutlineMargin : kUpperStoreysTop;
    glMatrixMode(GL_MODELVIEW);
    LoadViewRotation();
    glTranslatef(PosX, PosY, PosZ);
    glDisable(GL_TEXTURE_2D);
    glColor3fv(kOutlineColour);
    glLineWidth(kOutlineWidth);
    glBegin(GL_LINES);
    const float xs[2] = {x - h, x + h}, zs[2] = {z - h, z + h}, ys[2] = {low, high};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3f(xs[a], ys[b], zs[0]); // along Z
            glVertex3f(xs[a], ys[b], zs[1]);
            glVertex3f(xs[0], ys[a], zs[b]); // along X
            glVertex3f(xs[1], ys[a], zs[b]);
            glVertex3f(xs[a], ys[0], zs[b]); // upright
            glVertex3f(xs[a], ys[1], zs[b]);
        }
    glEnd();
    glLineWidth(1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
}

void DrawEditMapOutline(int column, int row) {
    const float x = kMapOrigin + CellX(column);
    const float y = static_cast<float>(ScreenHeight) - kMapOrigin - CellZ(row);
    const float h = kMapOutlineHalf;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3fv(kOutlineColour);
    glBegin(GL_LINE_LOOP);
    glVertex3f(x - h, y - h, kMapDepth);
    glVertex3f(x + h, y - h, kMapDepth);
    glVertex3f(x + h, y + h, kMapDepth);
    glVertex3f(x - h, y + h, kMapDepth);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
}
