// BrowserNetwork: the network seam of the page (platform/Network.h), on the
// browser's WebSocket through emscripten/websocket.h. Owns the one socket,
// the messages waiting for it to open, and the events not yet taken. The
// browser calls back on the page's one thread, between the game's frames, so
// nothing here is shared across threads. A socket the browser cannot open, a
// refused connection or one the server ends is a Closed event, never an abort;
// every event wakes the page's loop, as a key does.
#include "platform/Network.h"

#include "web/BrowserBackend.h"

#include <emscripten/em_js.h>
#include <emscripten/websocket.h>

#include <deque>
#include <string>

namespace {

// Whether the browser's WebSocket takes url without throwing: it throws for
// an address it cannot parse, another scheme or a fragment, and a throw
// would stop the game.
EM_JS(int, WebSocketTakesUrl, (const char* text), {
    const url = UTF8ToString(text);
    try {
        const parsed = new URL(url);
        return (parsed.protocol === "ws:" || parsed.protocol === "wss:") && !url.includes("#");
    } catch (error) {
        return 0;
    }
});

// WebSocket close codes the reasons name.
constexpr unsigned short kNormalClose = 1000;
constexpr unsigned short kPolicyClose = 1008;
constexpr unsigned short kNoConnection = 1006;

EMSCRIPTEN_WEBSOCKET_T socket = 0;
NetworkState state = NetworkState::Closed;
bool opened = false;                // the current socket was open once
std::deque<std::string> unsent;     // sent while connecting, in order
std::deque<NetworkEvent> events;

void Push(NetworkEventKind kind, std::string bytes, std::string reason) {
    NetworkEvent event;
    event.kind = kind;
    event.bytes = std::move(bytes);
    event.reason = std::move(reason);
    events.push_back(std::move(event));
    // A loop standing still takes it in its next cycle, as it does a key.
    BrowserBackend::WakeTheLoop();
}

// The socket let go of: the browser calls none of its callbacks after this.
void Forget() {
    if (socket > 0) {
        emscripten_websocket_close(socket, kNormalClose, "");
        emscripten_websocket_delete(socket);
    }
    socket = 0;
    unsent.clear();
}

void Ended(const std::string& reason) {
    if (state == NetworkState::Closed)
        return;
    state = NetworkState::Closed;
    Forget();
    Push(NetworkEventKind::Closed, "", reason);
}

EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* event, void*) {
    if (event->socket != socket || state != NetworkState::Connecting)
        return EM_TRUE;
    state = NetworkState::Open;
    opened = true;
    Push(NetworkEventKind::Opened, "", "");
    for (std::string& bytes : unsent)
        emscripten_websocket_send_binary(socket, bytes.data(), bytes.size());
    unsent.clear();
    return EM_TRUE;
}

EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void*) {
    if (event->socket != socket || state != NetworkState::Open)
        return EM_TRUE;
    // A text message is none of the game's: it comes as bytes all the same,
    // for the protocol to refuse.
    Push(NetworkEventKind::Received,
         std::string(reinterpret_cast<const char*>(event->data),
                     event->isText && event->numBytes > 0 ? event->numBytes - 1
                                                          : event->numBytes),
         "");
    return EM_TRUE;
}

// The browser says nothing of why (a refused connection, a bad certificate,
// a name that does not resolve all look alike to a page): the close that
// always follows an error carries what there is.
EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void*) {
    return EM_TRUE;
}

EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void*) {
    if (event->socket != socket)
        return EM_TRUE;
    if (!opened)
        Ended("the server cannot be reached");
    else if (event->code == kPolicyClose)
        Ended("closed by the server");
    else if (event->code == kNoConnection || !event->wasClean)
        Ended("connection lost");
    else
        Ended("closed by the server");
    return EM_TRUE;
}

} // namespace

void OpenNetwork(const std::string& url) {
    CloseNetwork();
    opened = false;
    state = NetworkState::Connecting;
    if (!emscripten_websocket_is_supported()) {
        Ended("this browser has no WebSocket");
        return;
    }
    if (!WebSocketTakesUrl(url.c_str())) {
        Ended("not a WebSocket address");
        return;
    }
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T made = emscripten_websocket_new(&attributes);
    if (made <= 0) {
        Ended("this browser would not open a WebSocket");
        return;
    }
    socket = made;
    emscripten_websocket_set_onopen_callback(socket, nullptr, OnOpen);
    emscripten_websocket_set_onmessage_callback(socket, nullptr, OnMessage);
    emscripten_websocket_set_onerror_callback(socket, nullptr, OnError);
    emscripten_websocket_set_onclose_callback(socket, nullptr, OnClose);
}

void SendNetwork(const std::string& bytes) {
    if (state == NetworkState::Connecting)
        unsent.push_back(bytes);
    else if (state == NetworkState::Open &&
             emscripten_websocket_send_binary(socket, const_cast<char*>(bytes.data()),
                                              bytes.size()) != EMSCRIPTEN_RESULT_SUCCESS)
        Ended("connection lost");
}

bool TakeNetworkEvent(NetworkEvent& event) {
    if (events.empty())
        return false;
    event = std::move(events.front());
    events.pop_front();
    return true;
}

NetworkState NetworkStateNow() {
    return state;
}

void CloseNetwork() {
    Forget();
    state = NetworkState::Closed;
    events.clear();
}
