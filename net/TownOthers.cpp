// TownOthers: the others' events and the player's poses (net/TownOthers.h).
#include "net/TownOthers.h"

#include <utility>

// Queues what the server tells of other players as events, and paces the sending of the player's
// own pose. Received and Closed append to the one queue that TakeEvents empties, so a loss keeps
// its place among the events. Stand does not store a pose it holds back, so the caller must call
// it again with the current one.
void TownOthers::Received(const std::string& bytes) {
    Message message;
    if (ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message) !=
        ProtocolError::None)
        return;
    if (message.kind == MessageKind::Player) {
        Event event;
        event.player = message.player;
        events_.push_back(std::move(event));
    } else if (message.kind == MessageKind::Left) {
        Event event;
        event.kind = Event::Kind::Left;
        event.player.number = message.left.number;
        events_.push_back(std::move(event));
    }
}

void TownOthers::Closed() {
    // The next joined Stand then sends at once, even an unchanged pose.
    sent_ = false;
    held_ = false;
    Event event;
    event.kind = Event::Kind::AllGone;
    events_.push_back(std::move(event));
}

std::string TownOthers::Stand(const PlayerPose& pose, double now, bool joined) {
    if (!joined) {
        held_ = false;
        return {};
    }
    // Going back to the pose last sent also cancels a held one.
    if (sent_ && pose == last_) {
        held_ = false;
        return {};
    }
    if (sent_ && now < lastAt_ + 1.0 / kMostPositionsPerSecond) {
        held_ = true;
        return {};
    }
    sent_ = true;
    held_ = false;
    last_ = pose;
    lastAt_ = now;
    return EncodePosition({pose});
}

std::vector<TownOthers::Event> TownOthers::TakeEvents() {
    return std::exchange(events_, {});
}
