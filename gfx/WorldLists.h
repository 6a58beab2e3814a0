// WorldLists: the static world in vertex buffers: the ground and fence, the
// walls, the floor tiles and the four storeys of slabs, rails and towers. The
// sky is not part of it: it turns with the view alone.
//
// Owns the world's meshes (gfx/DrawingLayer's quad pools: the chunks', and
// the ground and fence's) from BuildWorldLists to FreeWorldLists, and the
// bounding box of each chunk of cells. Building reads the item lists and
// the materials' textures (gfx/Materials); drawing reads only the drawing
// layer's matrices. The buffers belong to the rendering context: free them
// before it goes.
#pragma once

#include <cstddef>

// The ways the world can be drawn. The game draws Chunks; the others stay for
// comparison (the pixel tests and the benchmark).
enum class WorldDrawing {
    ShapeByShape, // every shape streamed with its own matrix: the reference
    OneList,      // the same shapes, in the same order, in one mesh
    Chunks,       // square chunks of cells, only those in view, nearest first
    WholeTown,    // every shape in one mesh, a run a texture, all drawn: a
                  // reference to time the chunks against, not the same picture
};

// Chooses how the next BuildWorldLists builds and DrawWorldLists draws.
void SetWorldDrawing(WorldDrawing way);

// The way chosen last (Chunks unless changed).
WorldDrawing CurrentWorldDrawing();

// The world drawn another way for a measurement, as the environment variable
// TOLVARA_WORLD_REFERENCE names it: "whole" (WorldDrawing::WholeTown) or
// "one-list" (WorldDrawing::OneList); unset, the given way. A name it does
// not know is said on stderr and changes nothing.
WorldDrawing WorldDrawingFromEnvironment(WorldDrawing otherwise);

// Deletes any old meshes, then builds the world from the current item lists
// and texture slots. Call it whenever the level files have been read; needs a
// current rendering context.
void BuildWorldLists();

// Brings the meshes up to date after one cell of a level changed: with
// chunks, only the chunk meshes of that cell (column, row from 1) are built
// again, the ground storey's and/or the upper storeys'; drawn another way,
// the world is built again as a whole. Needs a current rendering context.
void RebuildWorldListsAt(int column, int row, bool groundStorey, bool upperStoreys);

// Draws the world under the current view transform (projection and the
// model-view matrix of the view angles and the viewer translation), the
// colour set to white. Draws nothing until the meshes are built, except
// ShapeByShape, which needs none.
void DrawWorldLists();

// How many chunk meshes have been built since the program started: what an
// edit costs, for the tests and the benchmark.
size_t ChunkMeshesBuilt();

// The draw calls of the chunks in the last frame drawn with chunks: one, or
// where the slot drawing cannot be had a few a texture, however many chunks
// were in view.
size_t LastChunkDrawCalls();

// Deletes the world's meshes, and the sky's (gfx/Surroundings); safe to call
// when there are none.
void FreeWorldLists();
