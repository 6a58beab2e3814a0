// WorldReset: the world layer's whole state put back to its start, in one
// call: the item lists (world/Levels) and the viewer's pose and FrameTime
// (world/Viewer). Owns nothing. game/GameRuntime's ResetWorldState does this
// and the rest of the game's state; the world's own tests call it alone.
#pragma once

// Empties the item lists and puts the viewer and FrameTime back to zero.
void ResetWorld();
