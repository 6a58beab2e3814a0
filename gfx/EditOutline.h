// EditOutline: the yellow outlines of the cell edit mode points at, in the
// world and on the minimap.
#pragma once

// The box the world's outline of cell (column, row) draws: one storey high,
// clear of the ground, a floor tile and the slabs above by a margin; just
// outside the faces of a wall or block met face on (face), just inside the
// cell's edges for a ground cell, where the walls beside it would hide them;
// and always inside the fence.
struct OutlineBox {
    float low[3], high[3];
};
OutlineBox EditOutlineBox(int column, int row, bool groundStorey, bool face);

// The outline of cell (column, row) in the world: the ground storey's box
// when groundStorey, else the lowest of the storeys above, at its own height. Drawn after the
// world, under the world's projection; it loads the view transform itself.
void DrawEditOutline(int column, int row, bool groundStorey, bool face);

// The outline of cell (column, row) on the minimap: drawn in the map's pass.
void DrawEditMapOutline(int column, int row);
