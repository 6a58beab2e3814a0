// WorldReset: the world layer's state back to its start (world/WorldReset.h).
// Owns nothing.
#include "world/WorldReset.h"

#include "world/Levels.h"
#include "world/OtherPlayers.h"
#include "world/Viewer.h"

void ResetWorld() {
    ClearItemLists();
    ResetViewer();
    ForgetOtherPlayers();
}
