// Viewer: where the eye stands and looks, and how it moves through the town.
//
// Owns the viewer's pose (PosX, PosY, PosZ, Pitch, Yaw), written only by the
// turning, walking and placement below, and reads the item lists of
// world/Levels and the piece table for collision. FrameTime, the last frame's duration, is
// written by the game's pacing and read here to scale each step.
#pragma once

#include <cstdint>

// The viewer. PosX/PosY/PosZ is the translation applied to the world after the
// view rotations, i.e. the eye stands at (-PosX, -PosY, -PosZ).
extern float PosX, PosY, PosZ;
extern float Pitch; // degrees about X, kept in -90..90
extern float Yaw;   // degrees about Y, kept in 0..360

extern float FrameTime; // duration of the last rendered frame, milliseconds

// Puts the pose and FrameTime back to zero.
void ResetViewer();

// Puts the eye on the centre of grid cell (column, row) at height 0.
void PlaceViewer(int32_t column, int32_t row);

// Pixels of mouse offset that turn the view a degree.
constexpr float kMousePixelsPerDegree = 10.0f;

// Turns the view by a mouse offset in pixels (right turns right, down looks down).
void TurnView(int32_t dx, int32_t dy);

// Turns the view by angles in degrees (positive turns right and looks down):
// Yaw wraps into 0..360, Pitch stays within -90..90.
void TurnViewBy(float yawDegrees, float pitchDegrees);

// The four directions one walks in on the ground, relative to the view.
enum class StepDirection { Left, Forward, Right, Back };

// The part of FrameTime that counts for movement: 0..250 milliseconds.
float MovementFrameTime();

// The change one step in a direction makes to (PosX, PosZ), at the current
// Yaw and MovementFrameTime.
void StepDelta(StepDirection direction, float& dx, float& dz);

// The current position, or one step in a direction: for HitsObstacle.
constexpr int kHereNotAStep = -1;

// True when the probe position collides with a piece that stops walking (the
// piece table's, world/Grid.h: walls and invisible blocks) or the map bounds.
// direction is a StepDirection (as an int) for the position one step that
// way, or kHereNotAStep (-1) for the current position.
bool HitsObstacle(int direction);

// Whether the eye stands where a piece that stops walking in cell (column,
// row) would hold it: within the collision reach of the cell's centre.
bool EyeWithinReachOf(int column, int row);

// Moves the viewer by (dx, dz) on (PosX, PosZ), stopped by the pieces that
// stop walking and the map bounds and sliding along them. A long move goes in equal
// probed pieces no longer than half the thinnest obstacle, so it never passes
// through one; a move that short goes in one piece. Every way of walking
// moves through here.
void MoveViewerBy(float dx, float dz);
