// Network: one WebSocket connection to a town server, one of the seams of the
// platform contract (platform/Platform.h). A backend (desktop/BeastNetwork,
// Boost.Beast on a thread of its own; web/BrowserNetwork, the browser's
// WebSocket; platform/null/NullNetwork, a peer the test plays) gives:
//   OpenNetwork        a connection to a ws:// (or wss://) address; never blocks
//   SendNetwork        one whole binary message, queued; never blocks
//   TakeNetworkEvent   the next of what happened, in order: opened, a message
//                      received whole, closed with a reason; never blocks
//   NetworkStateNow    connecting, open or closed, for the screen
//   CloseNetwork       the connection closed at once; nothing more is taken
// and never throws. One connection at a time: opening another closes the
// last one first, and none of the last one's events is taken after it.
#pragma once

#include <string>

enum class NetworkState { Closed, Connecting, Open };

enum class NetworkEventKind { Opened, Received, Closed };

struct NetworkEvent {
    NetworkEventKind kind = NetworkEventKind::Closed;
    std::string bytes;  // Received: the message, whole
    std::string reason; // Closed: why, in a few English words ("connection refused")
};

// Starts connecting to url ("ws://HOST:PORT/PATH"; no fragment). Its outcome
// comes as an Opened or a Closed event.
void OpenNetwork(const std::string& url);
// Queues one binary message; sent in order once the connection is open,
// dropped when it closes first (the caller keeps what it must send again).
void SendNetwork(const std::string& bytes);
// The next event of the current connection into event; false when none is waiting.
bool TakeNetworkEvent(NetworkEvent& event);
NetworkState NetworkStateNow();
// Closes the connection, if any; its events not yet taken are dropped.
void CloseNetwork();
