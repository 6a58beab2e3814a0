// CellShapes: the four shapes drawn at the cells of the levels.
//
// Each shape drawn on its own rebuilds the model-view matrix from the view
// angles and the viewer translation, then draws one quad batch at a map
// item's position.
// The same quads, placed in world coordinates, build the world's vertex
// buffers (gfx/WorldLists); the shape-by-shape drawing stays the reference.
#pragma once

#include "gfx/DrawingLayer.h"

#include <cstddef>
#include <cstdint>

// Four side faces of a 6-unit cube (a ground-storey wall or one tower storey).
void DrawBox(uint32_t tex, float x, float y, float z);
// The same four faces, 2 units high, standing on the cell's floor (a rail or parapet).
void DrawLowBox(uint32_t tex, float x, float y, float z);
// One upward face just above the ground.
void DrawFloorTile(uint32_t tex, float x, float y, float z);
// One downward face at the top of the storey: a ceiling seen from below.
void DrawSlab(uint32_t tex, float x, float y, float z);

// The four cell shapes, for code that walks the world's items.
enum class CellShape { Box, LowBox, FloorTile, Slab };

// DrawBox, DrawLowBox, DrawFloorTile or DrawSlab by shape.
void DrawCellShape(CellShape shape, uint32_t tex, float x, float y, float z);

// The same quads added to a mesh with their texture (the shader renderer's
// world).
void AddCellShape(QuadMesh& mesh, CellShape shape, uint32_t tex, float x, float y, float z);

// The box that a cell shape at a map item's position fills, world coordinates.
void CellShapeBounds(CellShape shape, float x, float y, float z, float low[3], float high[3]);
