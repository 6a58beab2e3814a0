// WorldReset: the world layer's whole state put back to its start, in one
// call: the item lists (world/Levels), the viewer's pose and FrameTime
// (world/Viewer) and the others in a shared town (world/OtherPlayers). Owns
// nothing. game/GameRuntime's ResetWorldState does this and the rest of the
// game's state; the world's own tests call it alone.
#pragma once

// Empties the item lists and the others' table and puts the viewer and
// FrameTime back to zero.
void ResetWorld();
