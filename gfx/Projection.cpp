// Projection: the client size and the three projections of a frame.
#include "gfx/Projection.h"

#include "world/Viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

int32_t ScreenWidth = 0, ScreenHeight = 0;

void LoadWorldProjection(int32_t width, int32_t height) {
    glLoadIdentity();
    gluPerspective(kWorldFieldOfView, static_cast<double>(width) / static_cast<double>(height),
                   kWorldNear, kWorldFar);
}

void LoadMapProjection(int32_t width, int32_t height) {
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, kMapNear, kMapFar);
}

void LoadTextProjection(int32_t width, int32_t height) {
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, kTextNear, kTextFar);
}

void LoadViewRotation() {
    glLoadIdentity();
    glRotatef(Pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(Yaw, 0.0f, 1.0f, 0.0f);
}
