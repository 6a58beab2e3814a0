// ControlsMovement: the movement step of the controls (game/Controls.h):
// what the held actions, the mouse and the sticks do to the viewer each
// cycle, through world/Viewer's turning and walking with collision.
#include "game/Controls.h"

#include "platform/Input.h"
#include "world/Viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void LookWithMouse(int32_t dx, int32_t dy) {
    const float up = InvertMouse ? -1.0f : 1.0f;
    TurnViewBy(static_cast<float>(dx) * MouseSensitivity / kMousePixelsPerDegree,
               up * static_cast<float>(dy) * MouseSensitivity / kMousePixelsPerDegree);
}

void StickThroughDeadZone(float x, float y, float& outX, float& outY) {
    outX = outY = 0.0f;
    const float length = std::hypot(x, y);
    if (!(length > kStickDeadZone)) // also a NaN
        return;
    const float scaled = (std::min(length, 1.0f) - kStickDeadZone) / (1.0f - kStickDeadZone);
    outX = x / length * scaled;
    outY = y / length * scaled;
}

static float Axis(const TPad& pad, PadAxis axis) {
    return pad.Axes[static_cast<int>(axis)];
}

// What this movement step walked so far.
static WalkDone walkDone;

WalkDone LastWalk() {
    return walkDone;
}

// Walks by (dx, dz), as many times that far when running.
static void Walk(float dx, float dz, float speed) {
    const float beforeX = PosX, beforeZ = PosZ;
    MoveViewerBy(dx * speed, dz * speed);
    walkDone.wanted += std::hypot(dx * speed, dz * speed);
    walkDone.moved += std::hypot(PosX - beforeX, PosZ - beforeZ);
}

ViewPose CurrentViewPose() {
    return ViewPose{PosX, PosY, PosZ, Yaw, Pitch};
}

void ApplyMovement(const ActionSet& alsoPressed) {
    auto held = [&](Action action) {
        return alsoPressed.test(static_cast<size_t>(action)) || ActionHeld(action);
    };
    const float seconds = MovementFrameTime() / 1000.0f;
    walkDone = WalkDone{};

    // Keyboard turning and looking, at a rate that does not depend on the frames.
    const float keyTurn =
        (held(Action::TurnRight) ? 1.0f : 0.0f) - (held(Action::TurnLeft) ? 1.0f : 0.0f);
    const float keyLook =
        (held(Action::LookDown) ? 1.0f : 0.0f) - (held(Action::LookUp) ? 1.0f : 0.0f);
    if (keyTurn != 0.0f || keyLook != 0.0f)
        TurnViewBy(keyTurn * 360.0f / kKeyTurnSeconds * seconds,
                   keyLook * kKeyLookDegreesPerSecond * seconds);

    // Walking, in the arrows' order: each direction's step is probed and
    // applied before the next one is looked at.
    const float speed = held(Action::Run) ? kRunSpeed : 1.0f;
    struct Direction {
        Action action;
        StepDirection step;
    };
    static const Direction kDirections[] = {{Action::StepLeft, StepDirection::Left},
                                            {Action::StepRight, StepDirection::Right},
                                            {Action::WalkForward, StepDirection::Forward},
                                            {Action::WalkBack, StepDirection::Back}};
    for (const Direction& direction : kDirections) {
        if (!held(direction.action))
            continue;
        float dx = 0, dz = 0;
        StepDelta(direction.step, dx, dz);
        Walk(dx, dz, speed);
    }

    // The left sticks walk, up to the arrows' speed at full deflection.
    float forwardX = 0, forwardZ = 0, rightX = 0, rightZ = 0;
    StepDelta(StepDirection::Forward, forwardX, forwardZ);
    StepDelta(StepDirection::Right, rightX, rightZ);
    for (const TPad& pad : Pads) {
        float side = 0, back = 0;
        StickThroughDeadZone(Axis(pad, PadAxis::LeftX), Axis(pad, PadAxis::LeftY), side, back);
        if (side != 0.0f || back != 0.0f)
            Walk(forwardX * -back + rightX * side, forwardZ * -back + rightZ * side, speed);
    }

    // The right sticks turn and look.
    const float stickRate = 360.0f / kStickTurnSeconds * seconds;
    for (const TPad& pad : Pads) {
        float turn = 0, look = 0;
        StickThroughDeadZone(Axis(pad, PadAxis::RightX), Axis(pad, PadAxis::RightY), turn, look);
        if (turn != 0.0f || look != 0.0f)
            TurnViewBy(turn * stickRate, look * stickRate);
    }

    if (held(Action::LevelView))
        Pitch = 0.0f;
}
