// TownOthers: the others in a shared town as the server tells of them, and
// the player's own pose told to it, with no socket and no world (the game
// layer, game/SharedTown, carries the bytes and fills the world's table).
//
// A pose goes out once the player is in the town, again only when it has
// changed, and at most kMostPositionsPerSecond: a pose held back by that is
// due a little later (DueAt), and then the latest one goes. After a lost
// connection everyone is gone until the server tells of them again, and
// the pose goes out again on the next join.
#pragma once

#include "net/Protocol.h"

#include <string>
#include <vector>

class TownOthers {
public:
    struct Event {
        enum class Kind { Seen, Left, AllGone } kind = Kind::Seen;
        PlayerMessage player; // Seen: all of it; Left: the number
    };

    // A message from the server: Player and Left messages become events,
    // anything else is the town client's.
    void Received(const std::string& bytes);
    // The connection has ended.
    void Closed();
    // The player stands at pose now (seconds); joined says whether the
    // town has come on this connection. A Position message's bytes to send,
    // or nothing.
    std::string Stand(const PlayerPose& pose, double now, bool joined);
    // When a pose held back by the rate may go (seconds); 0 when none waits.
    double DueAt() const { return held_ ? lastAt_ + 1.0 / kMostPositionsPerSecond : 0; }

    // What happened since the last call, in order.
    std::vector<Event> TakeEvents();

private:
    std::vector<Event> events_;
    bool sent_ = false; // a pose went out on this connection
    bool held_ = false; // a changed pose waits for the rate
    PlayerPose last_;
    double lastAt_ = 0;
};
