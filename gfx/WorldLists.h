// WorldLists: the static world compiled into display lists: the ground and
// fence, the walls, the floor tiles and the four storeys of slabs, rails and
// towers. The sky is not part of it: it turns with the view alone.
//
// Owns the world's display lists (names from glGenLists, which hands out every
// display list name, the font's too) from BuildWorldLists to FreeWorldLists,
// and the bounding box of each chunk of cells. Building reads the item lists
// and the materials' textures (gfx/Materials); drawing reads only the current
// matrices. The lists belong to the
// rendering context: free them before it goes.
#pragma once

// The ways the world can be drawn. The game draws Chunks; the others stay for
// comparison (the pixel tests and the benchmark).
enum class WorldDrawing {
    ShapeByShape, // immediate mode, every shape with its own matrix: the reference
    OneList,      // the same calls, in the same order, in one display list
    Chunks,       // square chunks of cells, only those in view, nearest first
};

// Chooses how the next BuildWorldLists builds and DrawWorldLists draws.
void SetWorldDrawing(WorldDrawing way);

// The way chosen last (Chunks unless changed).
WorldDrawing CurrentWorldDrawing();

// Deletes any old lists, then compiles the world from the current item lists
// and texture slots. Call it whenever the level files have been read; needs a
// current rendering context.
void BuildWorldLists();

// Brings the lists up to date after one cell of a level changed: with
// chunks, only the chunk lists of that cell (column, row from 1) are compiled
// again, the ground storey's and/or the upper storeys'; drawn another way,
// the world is built again as a whole. Needs a current rendering context.
void RebuildWorldListsAt(int column, int row, bool groundStorey, bool upperStoreys);

// Draws the world under the current view transform (projection and the
// model-view matrix of the view angles and the viewer translation), the
// colour set to white. Draws nothing until the lists are built, except
// ShapeByShape, which needs no lists; when GL had no list names to give, the
// world is drawn shape by shape.
void DrawWorldLists();

// Deletes the world's lists; safe to call when there are none.
void FreeWorldLists();
