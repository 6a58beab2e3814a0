// LevelMap: both level files drawn from above as one picture, for level authors.
//
// Level one on the left, level two on the right, north (row 1) up as in the
// files; one colour per letter with a legend under the maps, the start cell
// marked with an arrow facing the way the player first looks, open cells the
// player can never reach crossed out in red, and characters that mean nothing
// in their file dotted in magenta.
#pragma once

#include "tools/PixelFont.h"
#include "world/LevelCheck.h"

// Pixels of one grid cell on the map.
constexpr int kMapCellPixels = 14;

// Where grid cell (column, row) of a level's map starts in the picture.
struct MapCellPlace {
    int x, y;
};
MapCellPlace MapCellCorner(LevelFileKind kind, int column, int row);

// Draws the picture.
RgbImage DrawLevelMap(const LevelGridText& levelOne, const LevelGridText& levelTwo,
                      const Reachability& reach);
