// NullNetwork: the network seam of the null backend (platform/Network.h): a
// connection only the test moves (platform/null/NullNetwork.h). Owns the
// record, the state and the events not yet taken.
#include "platform/Network.h"

#include "platform/null/NullNetwork.h"

#include <deque>

namespace {
NullNetworkRecord record;
NetworkState state = NetworkState::Closed;
// Oldest first: Push adds at the back, TakeNetworkEvent takes from the front.
std::deque<NetworkEvent> events;

void Push(NetworkEventKind kind, const std::string& bytes, const std::string& reason) {
    NetworkEvent event;
    event.kind = kind;
    event.bytes = bytes;
    event.reason = reason;
    events.push_back(event);
}
} // namespace

const NullNetworkRecord& NullNetwork() {
    return record;
}

void ResetNullNetwork() {
    record = NullNetworkRecord{};
    state = NetworkState::Closed;
    events.clear();
}

void NullNetworkOpens() {
    // Opening counts from Connecting alone, so a repeated call queues no second Opened event.
    if (state != NetworkState::Connecting)
        return;
    state = NetworkState::Open;
    Push(NetworkEventKind::Opened, "", "");
}

void NullNetworkReceives(const std::string& bytes) {
    if (state == NetworkState::Open)
        Push(NetworkEventKind::Received, bytes, "");
}

void NullNetworkCloses(const std::string& reason) {
    if (state == NetworkState::Closed)
        return;
    // Events queued earlier stay, so a message received just before the close is still taken
    // first, and then Closed with its reason.
    state = NetworkState::Closed;
    Push(NetworkEventKind::Closed, "", reason);
}

void OpenNetwork(const std::string& url) {
    // Clears the previous connection's untaken events, so that they are not taken for the new
    // one's. It adds to closes if that connection was still connecting or open.
    CloseNetwork();
    record.opened.push_back(url);
    state = NetworkState::Connecting;
}

void SendNetwork(const std::string& bytes) {
    if (state == NetworkState::Open)
        record.sent.push_back(bytes);
}

bool TakeNetworkEvent(NetworkEvent& event) {
    if (events.empty())
        return false;
    event = events.front();
    events.pop_front();
    return true;
}

NetworkState NetworkStateNow() {
    return state;
}

void CloseNetwork() {
    // After NullNetworkCloses the state is already Closed, so this call is not counted. No Closed
    // event is pushed, since the game itself asked for the close.
    if (state != NetworkState::Closed)
        ++record.closes;
    state = NetworkState::Closed;
    events.clear();
}
