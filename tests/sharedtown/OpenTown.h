// OpenTown: the town message a test's server sends, a town of open cells
// that takes the player's edits.
#pragma once

#include "net/Protocol.h"

#include <string>

inline std::string OpenTownMessage() {
    TownMessage town;
    town.mayEdit = true;
    town.cells.one = TownLevelCells(LevelCells{}, LevelFileKind::One);
    town.cells.two = TownLevelCells(LevelCells{}, LevelFileKind::Two);
    return EncodeTown(town);
}
