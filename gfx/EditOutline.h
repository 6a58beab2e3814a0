// EditOutline: the yellow outlines of the cell edit mode points at, in the
// world and on the minimap.
#pragma once

// The outline of cell (column, row) in the world: the ground storey's box
// when groundStorey, else the box of the storeys above. Drawn after the
// world, under the world's projection; it loads the view transform itself.
void DrawEditOutline(int column, int row, bool groundStorey);

// The outline of cell (column, row) on the minimap: drawn in the map's pass.
void DrawEditMapOutline(int column, int row);
