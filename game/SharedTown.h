// SharedTown: playing a town that lives on a town server (tolvara --join).
//
// Ties the client's rules (net/TownClient) to the platform's one network
// connection (platform/Network.h) and to the world: each cycle, what the
// connection brought is taken, the town's cells as the player now sees them
// go into edit mode and the world (edit/EditMode's ShowTownCells), and what
// the client asks to send is sent. Edit mode's edits go to the town as they
// are made; a watcher's are refused on the spot. The frame shows the
// connection's state while it is not joined, and each refused edit's reason.
// The others in the town go into the world's table (world/OtherPlayers) as
// the server tells of them, and the player's own pose goes to the town as
// it changes, at most ten times a second (net/TownOthers).
// Ctrl+S saves a copy of the town in the player's own files, never over the
// shared town nor the game's levels. Owns the one client and its connection.
#pragma once

#include "edit/EditMode.h"
#include "net/JoinAddress.h"

#include <cstdint>
#include <string>
#include <vector>

struct CellEdit; // net/Protocol.h, which this header leaves out: its names
                 // meet the platform's (MessageKind) where the game includes both

// From now on the game plays the town at address, joined as name: call
// before the game starts. Edit mode takes the town's cells once they come.
void JoinSharedTown(const JoinAddress& address, const std::string& name);
bool InSharedTown();

// Once a cycle, before its frame: the connection's events taken and acted
// on. True when the picture changed (the town, the state line, a refusal).
bool SharedTownCycle();
// When the next cycle must run though nothing else comes (the next attempt
// to connect), on the pacing clock (ClockNow); 0: nothing timed.
int64_t SharedTownWakeAt();

// An edit command before edit mode does it: true when the shared town does
// it instead, with what it did in outcome (Ctrl+S: a copy saved; a
// watcher's place, clear or undo: refused, said why).
bool SharedTownTakes(EditCommand command, EditOutcome& outcome);
// After edit mode changed a cell (placed, cleared, undone): the edit goes to the town.
void SharedTownEdited(const EditOutcome& outcome);

// The line the frame shows over the message: the connection's state while it
// is not joined ("connecting to ...", "lost connection: ..."); empty once joined.
std::string SharedTownLine();
// The invite addresses the player holds (net/JoinAddress's InvitesOf); both
// empty before the town has said whether the key builds.
Invites SharedTownInvites();

// The client's state for a page's line: "connecting" (also before any
// join), "joined", "waiting" or "stopped"; and whether the town takes this
// player's edits.
const char* SharedTownStateName();
bool SharedTownMayEdit();
// The player's edits the server does not have yet, oldest first, with their
// ids (ids[n] of edits[n]) and the client's id and next edit id; and the same
// handed to a client just joined (a page kept them across a reload), sent
// once it is in the town under the same ids, so that the server knows those
// it stored already. Edits that break the level files' rules are left out;
// returns how many were taken.
std::vector<CellEdit> SharedTownPendingEdits(std::vector<uint32_t>& ids);
std::string SharedTownClientId();
uint32_t SharedTownNextEditId();
size_t RestoreSharedTownPending(const std::string& clientId, uint32_t nextId,
                                const std::vector<CellEdit>& edits,
                                const std::vector<uint32_t>& ids);

// A level file of the town as the player sees it (storey 0: Level.dat, 1:
// Level2.dat), the bytes a copy holds; false before the town has come.
bool SharedTownLevelText(int storey, std::string& text);

// Ctrl+S in a shared town: the town as the player sees it written as
// Level.dat and Level2.dat in folder; "" or why not.
std::string SaveSharedTownCopy(const std::string& folder);
// The folder of a town's copies: towns/ID beside the player's own Data copy.
std::string SharedTownCopyFolder();

// As the game ends: the connection closed, and edits the server never had said on stderr.
void LeaveSharedTown();
