// myFunctions: the four cell shapes, the viewer's placement and the level-two file.
//
// The cell shapes each rebuild the model-view matrix from the view angles and
// the viewer translation, then draw one quad batch at a map item's position.
#pragma once

#include <cstdint>
#include <string>

// Loads the model-view matrix of the view angles alone, the eye at the origin.
void LoadViewRotation();

// Four side faces of a 6-unit cube (a ground-storey wall or one tower storey).
void DrawBox(uint32_t tex, float x, float y, float z);
// The same four faces, 2 units high, standing on the cell's floor (a rail or parapet).
void DrawLowBox(uint32_t tex, float x, float y, float z);
// One upward face just above the ground.
void DrawFloorTile(uint32_t tex, float x, float y, float z);
// One downward face at the top of the storey: a ceiling seen from below.
void DrawSlab(uint32_t tex, float x, float y, float z);

// Puts the eye on the centre of grid cell (column, row) at height 0.
void PlaceViewer(int32_t column, int32_t row);

// Reads a level-two file into Slabs ('T'), Rails ('V') and Towers ('L', 'Z').
void ReadLevelTwo(const std::string& path);
// What one cell of a level-two file adds to those lists.
void AddLevelTwoCell(int column, int row, char letter);
