// EditTarget: the cell the centre of the view points at, followed along the
// view ray cell by cell.
#include "edit/EditTarget.h"

#include "world/Grid.h"

#include <algorithm>
#include <cmath>

EditTarget FindEditTarget(float eyeX, float eyeY, float eyeZ, float yaw, float pitch,
                          const LevelCells& ground) {
    const double degToRad = M_PI / 180.0;
    // The view looks along -Z at yaw 0 and turns right (toward +X) as yaw
    // grows; a positive pitch looks down.
    const double across = std::cos(pitch * degToRad);
    const double dx = std::sin(yaw * degToRad) * across;
    const double dy = -std::sin(pitch * degToRad);
    const double dz = -std::cos(yaw * degToRad) * across;
    constexpr double kNever = 1e30;

    // Where along the ray it meets the ground, leaves the storey's top, or
    // has gone kTargetReachCells cells over the ground.
    const double toGround = dy < 0.0 ? (eyeY - kGroundY) / -dy : kNever;
    const double toTop = dy > 0.0 ? (kStoreyTopY - eyeY) / dy : kNever;
    const double toReach = across > 1e-9 ? kTargetReachCells * kCellSize / across : kNever;
    const double end = std::min(toGround, std::min(toTop, toReach));
    const bool endsOnGround = toGround <= end;

    EditTarget target;
    int column = CellAlong(eyeX), row = CellAlong(eyeZ);
    if (!OnGrid(column, row))
        return target;
    // Cell by cell along the ground: the distances along the ray to the next
    // column and row boundaries.
    const int stepColumn = dx > 0.0 ? 1 : -1;
    const int stepRow = dz > 0.0 ? 1 : -1;
    auto firstCrossing = [&](double eye, double direction, int cell) {
        if (std::fabs(direction) < 1e-12)
            return kNever;
        const double edge = kGridLow + kCellSize * (direction > 0.0 ? cell : cell - 1);
        return (edge - eye) / direction;
    };
    double nextColumn = firstCrossing(eyeX, dx, column);
    double nextRow = firstCrossing(eyeZ, dz, row);
    const double columnStep = std::fabs(dx) < 1e-12 ? kNever : kCellSize / std::fabs(dx);
    const double rowStep = std::fabs(dz) < 1e-12 ? kNever : kCellSize / std::fabs(dz);
    for (;;) {
        const double crossing = std::min(nextColumn, nextRow);
        if (crossing >= end)
            break;
        const int fromColumn = column, fromRow = row;
        if (nextColumn <= nextRow) {
            column += stepColumn;
            nextColumn += columnStep;
        } else {
            row += stepRow;
            nextRow += rowStep;
        }
        if (!OnGrid(column, row))
            return target; // out over the fence
        if (IsBlockingLetter(ground.At(column, row))) {
            target.found = true;
            target.face = true;
            target.column = column;
            target.row = row;
            target.placeColumn = fromColumn;
            target.placeRow = fromRow;
            return target;
        }
    }
    if (!endsOnGround)
        return target;
    target.found = true;
    target.column = target.placeColumn = column;
    target.row = target.placeRow = row;
    return target;
}
