// Viewer: the viewer's pose, turning, walking and collision.
#include "world/Viewer.h"

#include "world/Grid.h"
#include "world/Levels.h"

#include <cmath>
#include <vector>

float PosX = 0, PosY = 0, PosZ = 0;
float Pitch = 0;
float Yaw = 0;
float FrameTime = 0;

void ResetViewer() {
    PosX = PosY = PosZ = 0;
    Pitch = Yaw = 0;
    FrameTime = 0;
}

void PlaceViewer(int32_t column, int32_t row) {
    PosX = -kGridOrigin - kCellSize * static_cast<float>(column);
    PosZ = -kGridOrigin - kCellSize * static_cast<float>(row);
    PosY = 0.0f;
}

static constexpr float kPitchLimit = 90.0f;   // degrees up or down
static constexpr float kSpeedDivisor = 80.0f; // milliseconds of frame time per world unit
static constexpr float kBoundLow = -175.0f;   // probe limits on PosX and PosZ
static constexpr float kBoundHigh = 61.0f;
// The longest frame that counts for movement: a stall (a stopped process, a
// suspend, a wrapped tick counter) walks no further than a quarter second.
static constexpr float kMaxMovementFrame = 250.0f; // milliseconds
// The longest single probed move: half the thinnest obstacle (a cell blocks
// 2 x 3.7 across), so no probe can land beyond an obstacle it never touched.
static constexpr float kMaxSubStep = kCollisionHalf;
// Longer than any walk across the fenced square, so a displacement is cut to
// a bounded number of sub-steps however large it comes.
static constexpr float kMaxDisplacement = 400.0f;

void TurnView(int32_t dx, int32_t dy) {
    TurnViewBy(static_cast<float>(dx) / kMousePixelsPerDegree,
               static_cast<float>(dy) / kMousePixelsPerDegree);
}

void TurnViewBy(float yawDegrees, float pitchDegrees) {
    Yaw = Yaw + yawDegrees;
    Pitch = Pitch + pitchDegrees;
    if (Yaw > 360.0f)
        Yaw = Yaw - 360.0f;
    if (Yaw < 0.0f)
        Yaw = Yaw + 360.0f;
    // More than a whole turn at once (a frame of seconds): still into 0..360.
    if (Yaw > 360.0f || Yaw < 0.0f) {
        Yaw = std::fmod(Yaw, 360.0f);
        if (Yaw < 0.0f)
            Yaw = Yaw + 360.0f;
    }
    if (Pitch > kPitchLimit)
        Pitch = kPitchLimit;
    if (Pitch < -kPitchLimit)
        Pitch = -kPitchLimit;
}

float MovementFrameTime() {
    // Also a negative or NaN time moves nothing.
    if (!(FrameTime > 0.0f))
        return 0.0f;
    return FrameTime < kMaxMovementFrame ? FrameTime : kMaxMovementFrame;
}

void StepDelta(StepDirection direction, float& dx, float& dz) {
    const double degToRad = M_PI / 180.0;
    const double forward = -Yaw * degToRad;
    const double side = (-Yaw - 90.0) * degToRad;
    const double step = MovementFrameTime() / kSpeedDivisor;
    double x = 0, z = 0;
    switch (direction) {
    case StepDirection::Left:
        x = -std::sin(side) * step;
        z = -std::cos(side) * step;
        break;
    case StepDirection::Forward:
        x = std::sin(forward) * step;
        z = std::cos(forward) * step;
        break;
    case StepDirection::Right:
        x = std::sin(side) * step;
        z = std::cos(side) * step;
        break;
    case StepDirection::Back:
        x = -std::sin(forward) * step;
        z = -std::cos(forward) * step;
        break;
    }
    dx = static_cast<float>(x);
    dz = static_cast<float>(z);
}

// The eye at translation (px, pz) is within reach of a cell centred at (x, z).
static bool WithinReach(float x, float z, float px, float pz) {
    const float offX = x + px;
    const float offZ = z + pz;
    return -kCollisionHalf < offX && offX < kCollisionHalf && -kCollisionHalf < offZ &&
           offZ < kCollisionHalf;
}

// True when the viewer standing at translation (px, pz) collides: with an
// item of a list that stops walking, or with the map bounds.
static bool HitsAt(float px, float pz) {
    if (AnyItemThatStopsWalking(
            [&](const TMapItem& item, ItemList) { return WithinReach(item.X, item.Z, px, pz); }))
        return true;
    return px < kBoundLow || px > kBoundHigh || pz < kBoundLow || pz > kBoundHigh;
}

bool EyeWithinReachOf(int column, int row) {
    return WithinReach(CellX(column), CellZ(row), PosX, PosZ);
}

bool HitsObstacle(int direction) {
    float px = PosX, pz = PosZ;
    if (direction != kHereNotAStep) {
        float dx = 0, dz = 0;
        StepDelta(static_cast<StepDirection>(direction), dx, dz);
        px += dx;
        pz += dz;
    }
    return HitsAt(px, pz);
}

// One probed move: the whole of it when the place ahead is free, else only
// the part along X, else only the part along Z, else nothing.
static void ProbedStep(float dx, float dz) {
    if (!HitsAt(PosX + dx, PosZ + dz)) {
        PosX += dx;
        PosZ += dz;
        return;
    }
    // Blocked: slide along the obstacle, trying the X part of the move first.
    PosX += dx;
    if (HitsObstacle(kHereNotAStep)) {
        PosX -= dx;
        PosZ += dz;
        if (HitsObstacle(kHereNotAStep))
            PosZ -= dz;
    }
}

void MoveViewerBy(float dx, float dz) {
    if (!std::isfinite(dx) || !std::isfinite(dz))
        return;
    float length = std::hypot(dx, dz);
    if (length > kMaxDisplacement) {
        dx = dx / length * kMaxDisplacement;
        dz = dz / length * kMaxDisplacement;
        length = kMaxDisplacement;
    }
    if (length <= kMaxSubStep) {
        ProbedStep(dx, dz); // an ordinary frame's step, exactly as one move
        return;
    }
    const int pieces = static_cast<int>(std::ceil(length / kMaxSubStep));
    const float pieceX = dx / static_cast<float>(pieces);
    const float pieceZ = dz / static_cast<float>(pieces);
    for (int n = 0; n < pieces; ++n) {
        const float beforeX = PosX, beforeZ = PosZ;
        ProbedStep(pieceX, pieceZ);
        if (PosX == beforeX && PosZ == beforeZ)
            break; // stuck: every later piece would be the same
    }
}
