// Projection: the client size and the three projections of a frame.
#include "gfx/Projection.h"

#include "gfx/DrawingLayer.h"
#include "world/Viewer.h"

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

void LoadViewRotation() {
    SetModelViewMatrix(ViewRotationMatrix());
}
