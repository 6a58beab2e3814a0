// Surroundings: the shapes drawn around the town rather than at its cells:
// the sky box, which turns with the view but never moves with the viewer, and
// the ground square with its perimeter fence. Reads the texture slots of
// gfx/Materials.
#pragma once

// The sky box, five faces of a cube of half-size 5 around the eye, kept in a
// vertex buffer of the current context from the first draw.
void DrawSky();
// Deletes the sky's buffers; call while their context is current.
void FreeSky();

// The ground square and the perimeter fence.
void DrawGroundAndFence();

class QuadMesh;
// The same quads added to a mesh (the shader renderer's world).
void AddGroundAndFence(QuadMesh& mesh);
