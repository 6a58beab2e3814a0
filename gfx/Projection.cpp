// Projection: the client size and the three projections of a frame.
#include "gfx/Projection.h"

#include "gfx/DrawingLayer.h"
#include "world/Viewer.h"

#include <cmath>

int32_t ScreenWidth = 0, ScreenHeight = 0;
int32_t OverlayScale = 1;

static int32_t OverlayScaleInUse() {
    return OverlayScale > 1 ? OverlayScale : 1;
}

int32_t OverlayWidth() {
    return ScreenWidth / OverlayScaleInUse();
}

int32_t OverlayHeight() {
    return ScreenHeight / OverlayScaleInUse();
}

static void LoadProjection(const Matrix4& projection) {
    SetProjectionMatrix(projection);
}

void LoadWorldProjection(int32_t width, int32_t height) {
    LoadProjection(PerspectiveMatrix(kWorldFieldOfView,
                                     static_cast<double>(width) / static_cast<double>(height),
                                     kWorldNear, kWorldFar));
}

void LoadMapProjection(int32_t width, int32_t height) {
    LoadProjection(OrthographicMatrix(0.0, width, 0.0, height, kMapNear, kMapFar));
}

void LoadTextProjection(int32_t width, int32_t height) {
    LoadProjection(OrthographicMatrix(0.0, width, height, 0.0, kTextNear, kTextFar));
}

Matrix4 ViewRotationMatrix() {
    return MultiplyMatrices(RotationMatrix(Pitch, 1.0f, 0.0f, 0.0f),
                            RotationMatrix(Yaw, 0.0f, 1.0f, 0.0f));
}

Matrix4 ViewMatrix() {
    return TranslatedMatrix(ViewRotationMatrix(), PosX, PosY, PosZ);
}

void ViewAnglesThrough(double across, double down, float& yaw, float& pitch) {
    constexpr double kDegrees = 180.0 / M_PI;
    const double aspect = ScreenHeight > 0 ? static_cast<double>(ScreenWidth) / ScreenHeight : 1.0;
    const double halfHeight = std::tan(kWorldFieldOfView / 2.0 / kDegrees);
    // The point on the plane one unit in front of the eye, in the view's
    // frame (x right, y up, looking along -z) ...
    const double view[3] = {(2.0 * across - 1.0) * halfHeight * aspect,
                            (1.0 - 2.0 * down) * halfHeight, -1.0};
    // ... turned back into the world's by the view turn's transpose.
    const Matrix4 turn = ViewRotationMatrix();
    double world[3] = {0.0, 0.0, 0.0};
    for (int axis = 0; axis < 3; ++axis)
        for (int n = 0; n < 3; ++n)
            world[axis] += static_cast<double>(turn.m[axis * 4 + n]) * view[n];
    // Yaw 0 looks along -Z and turns toward +X; a positive pitch looks down.
    double yawDegrees = std::atan2(world[0], -world[2]) * kDegrees;
    if (yawDegrees < 0.0)
        yawDegrees += 360.0;
    yaw = static_cast<float>(yawDegrees);
    pitch = static_cast<float>(std::atan2(-world[1], std::hypot(world[0], world[2])) * kDegrees);
}

void LoadViewRotation() {
    SetModelViewMatrix(ViewRotationMatrix());
}
