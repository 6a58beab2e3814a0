// EditTarget: the cell the centre of the view points at, which edit mode's
// keys place a piece in or clear.
#pragma once

#include "world/LevelText.h"

// How far the view ray looks for a target, in cells along the ground.
constexpr int kTargetReachCells = 10;

// The cell the centre of the view points at.
struct EditTarget {
    bool found = false;
    int column = 0, row = 0;           // the cell hit: a wall or block, or the ground cell met
    bool face = false;                 // a wall or block face was met (else the ground)
    int placeColumn = 0, placeRow = 0; // where a piece goes: in front of the face, or the same
};

// Follows the view ray from the eye (world coordinates; yaw and pitch in
// degrees as the view has them) through the ground storey for at most
// kTargetReachCells cells of ground: the first cell whose letter in ground
// stops walking (the piece table's IsBlockingLetter: walls and invisible
// blocks) gives a face, else the cell where the ray meets the ground.
// Nothing is found when the ray leaves the storey or the grid or goes farther
// first (looking up, looking level across open ground).
EditTarget FindEditTarget(float eyeX, float eyeY, float eyeZ, float yaw, float pitch,
                          const LevelCells& ground);
