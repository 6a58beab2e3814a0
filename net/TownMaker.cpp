// TownMaker: a new town asked for, the server's answer read (net/TownMaker.h).
#include "net/TownMaker.h"

// Asks one server at a time to create a town from the given cells until the state becomes Made or
// Failed; later messages and closes then change nothing. The caller opens ServerToOpen() when
// TimeToOpen() says so and reports back through Opened, Received and Closed. A close without an
// answer moves on to the next server, while a refusal or an unreadable answer ends the whole
// attempt.
TownMaker::TownMaker(const std::vector<std::string>& servers, const TownCells& cells)
    : servers_(servers), cells_(cells) {
    if (servers_.empty())
        Fail("no server to ask");
}

const std::string& TownMaker::ServerToOpen() const {
    // The index is past the end once the last server has closed, or when the list was empty; the
    // static gives the returned reference something that outlives the call.
    static const std::string none;
    return server_ < servers_.size() ? servers_[server_] : none;
}

bool TownMaker::TimeToOpen() {
    const bool open = toOpen_ && state_ == TownMakerState::Asking;
    // Asking uses up the request, so a true result must be acted on: only Closed raises it again.
    toOpen_ = false;
    return open;
}

void TownMaker::Opened() {
    if (state_ == TownMakerState::Asking)
        outgoing_.push_back(EncodeCreateTown({kProtocolVersion, cells_}));
}

void TownMaker::Received(const std::string& bytes) {
    if (state_ != TownMakerState::Asking)
        return;
    Message message;
    if (ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message) !=
        ProtocolError::None)
        return Fail("the server's answer is no message of this game");
    if (message.kind == MessageKind::Refusal)
        return Fail(std::string("the server refused: ") +
                    RefusalReasonName(message.refusal.reason));
    if (message.kind != MessageKind::TownCreated)
        return; // nothing asked for; the answer comes after
    made_.servers = servers_;
    made_.town = message.created.town;
    made_.key = message.created.buildKey;
    made_.watchKey = message.created.watchKey;
    state_ = TownMakerState::Made;
}

void TownMaker::Closed(const std::string& reason) {
    if (state_ != TownMakerState::Asking)
        return;
    lastClose_ = reason;
    // The next server, if any: a town is made on one server at most, as a
    // server that stored it answers before it closes.
    if (++server_ < servers_.size()) {
        toOpen_ = true;
        return;
    }
    // With two servers, the first close moves server_ from 0 to 1 and asks again; the second moves
    // it to 2 and ends here with the last reason alone.
    Fail(servers_.size() == 1 ? "the server: " + reason : "every server: " + reason);
}

std::vector<std::string> TownMaker::TakeOutgoing() {
    std::vector<std::string> out;
    out.swap(outgoing_);
    return out;
}

std::string TownMaker::BuildAddress() const {
    return state_ == TownMakerState::Made
               ? JoinAddressText(made_.servers, made_.town, made_.key, made_.watchKey)
               : std::string();
}

std::string TownMaker::WatchAddress() const {
    return state_ == TownMakerState::Made
               ? JoinAddressText(made_.servers, made_.town, made_.watchKey)
               : std::string();
}

void TownMaker::Fail(const std::string& problem) {
    state_ = TownMakerState::Failed;
    problem_ = problem;
}
