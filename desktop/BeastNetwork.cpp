// BeastNetwork: the desktop's network seam (platform/Network.h) on
// Boost.Beast, with its own thread: the game's calls only queue work for it
// and take what it has put by, under one lock held for no more than a copy,
// so a slow or dead server never holds up a frame. Each event wakes the
// game's wait for messages (an SDL user event, which the game takes as
// nothing in particular), so that what arrives shows in the next cycle
// though nothing else moves. Owns the network thread,
// the one connection and its events. ws:// only: a wss:// address is closed
// at once with the reason (a TLS-terminating proxy may serve the page's
// wss:// and the desktop's ws:// side by side).
#include "platform/Network.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A server's messages are a few KiB; a later server's may be larger, never this.
constexpr size_t kLargestMessage = 1 << 20;
// Bytes waiting to be written beyond which the server is taken for gone.
constexpr size_t kMostUnsent = 4 << 20;
constexpr auto kConnectTime = std::chrono::seconds(10);
// With no byte from the server for this long, a ping; with none for as long
// again, the connection is closed: a stopped server is noticed.
constexpr auto kIdleTime = std::chrono::seconds(10);

struct Target {
    std::string host, port, path;
};

// "ws://HOST[:PORT][/PATH]" into its parts; false with the reason otherwise.
bool ReadUrl(const std::string& url, Target& target, std::string& problem) {
    const std::string scheme = "ws://";
    if (url.compare(0, 6, "wss://") == 0) {
        problem = "wss:// is not supported by this build: connect with ws://";
        return false;
    }
    if (url.compare(0, scheme.size(), scheme) != 0) {
        problem = "not a ws:// address";
        return false;
    }
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    target.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t bracket = hostPort.find(']');
    const size_t colon = hostPort.rfind(':');
    if (hostPort.empty() || (colon != std::string::npos && bracket != std::string::npos &&
                             colon < bracket)) {
        target.host = hostPort;
        target.port = "80";
    } else if (colon == std::string::npos) {
        target.host = hostPort;
        target.port = "80";
    } else {
        target.host = hostPort.substr(0, colon);
        target.port = hostPort.substr(colon + 1);
    }
    if (target.host.size() > 2 && target.host.front() == '[' && target.host.back() == ']')
        target.host = target.host.substr(1, target.host.size() - 2);
    if (target.host.empty() || target.port.empty()) {
        problem = "the address names no host";
        return false;
    }
    return true;
}

class Network;

// One connection, on the network thread alone.
struct Connection : std::enable_shared_from_this<Connection> {
    Connection(Network& network, asio::io_context& io, uint64_t generation)
        : network(network), resolver(io), ws(io), generation(generation) {}

    void Start(const Target& target);
    void Send(std::string bytes);
    void Close();

    void Fail(const std::string& reason);
    void Read();
    void WriteNext();

    Network& network;
    tcp::resolver resolver;
    websocket::stream<beast::tcp_stream> ws;
    uint64_t generation;
    Target target;
    beast::flat_buffer buffer;
    std::deque<std::string> unsent;
    size_t unsentBytes = 0;
    bool open = false, writing = false, done = false;
};

class Network {
public:
    // At the program's end: the thread stops and every connection with it.
    ~Network() {
        work_.reset();
        io_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    void Open(const std::string& url) {
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation = ++generation_;
            state_ = NetworkState::Connecting;
            events_.clear();
        }
        Target target;
        std::string problem;
        if (!ReadUrl(url, target, problem)) {
            Happened(generation, NetworkEventKind::Closed, "", problem);
            return;
        }
        StartThread();
        asio::post(io_, [this, generation, target] {
            if (current_)
                current_->Close();
            current_ = std::make_shared<Connection>(*this, io_, generation);
            current_->Start(target);
        });
    }

    void Send(const std::string& bytes) {
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ == NetworkState::Closed)
                return;
            generation = generation_;
        }
        asio::post(io_, [this, generation, bytes] {
            if (current_ && current_->generation == generation)
                current_->Send(bytes);
        });
    }

    bool Take(NetworkEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.empty()) {
            wakeSent_ = false;
            return false;
        }
        event = std::move(events_.front());
        events_.pop_front();
        return true;
    }

    NetworkState State() {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }

    void Close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
            state_ = NetworkState::Closed;
            events_.clear();
        }
        if (thread_.joinable())
            asio::post(io_, [this] {
                if (current_)
                    current_->Close();
                current_.reset();
            });
    }

    // From the network thread (or Open): what happened to the connection of
    // generation; nothing when the game has moved on from it.
    void Happened(uint64_t generation, NetworkEventKind kind, std::string bytes,
                  std::string reason) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_)
            return;
        if (kind == NetworkEventKind::Opened)
            state_ = NetworkState::Open;
        if (kind == NetworkEventKind::Closed) {
            if (state_ == NetworkState::Closed)
                return;
            state_ = NetworkState::Closed;
        }
        NetworkEvent event;
        event.kind = kind;
        event.bytes = std::move(bytes);
        event.reason = std::move(reason);
        events_.push_back(std::move(event));
        // One wake until the game has taken what is waiting.
        if (!wakeSent_ && SDL_WasInit(SDL_INIT_EVENTS)) {
            wakeSent_ = true;
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        }
    }

private:
    void StartThread() {
        if (thread_.joinable())
            return;
        thread_ = std::thread([this] { io_.run(); });
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_ =
        asio::make_work_guard(io_);
    std::thread thread_;
    std::shared_ptr<Connection> current_; // the network thread's

    std::mutex mutex_;
    uint64_t generation_ = 0;
    NetworkState state_ = NetworkState::Closed;
    std::deque<NetworkEvent> events_;
    bool wakeSent_ = false;
};

void Connection::Start(const Target& to) {
    target = to;
    auto self = shared_from_this();
    beast::get_lowest_layer(ws).expires_after(kConnectTime);
    resolver.async_resolve(target.host, target.port, [self](beast::error_code error,
                                                            tcp::resolver::results_type found) {
        if (error)
            return self->Fail(error.message());
        beast::get_lowest_layer(self->ws).async_connect(
            found, [self](beast::error_code error, const tcp::endpoint&) {
                if (error)
                    return self->Fail(error.message());
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true),
                                                                      ignored);
                self->ws.binary(true);
                self->ws.read_message_max(kLargestMessage);
                self->ws.set_option(websocket::stream_base::decorator(
                    [](websocket::request_type& request) {
                        request.set(beast::http::field::user_agent, "tolvara");
                    }));
                self->ws.async_handshake(
                    self->target.host + ":" + self->target.port, self->target.path,
                    [self](beast::error_code error) {
                        if (error)
                            return self->Fail(error.message());
                        beast::get_lowest_layer(self->ws).expires_never();
                        websocket::stream_base::timeout timeout{};
                        timeout.handshake_timeout = kConnectTime;
                        timeout.idle_timeout = kIdleTime * 2;
                        timeout.keep_alive_pings = true;
                        self->ws.set_option(timeout);
                        self->open = true;
                        self->network.Happened(self->generation, NetworkEventKind::Opened, "", "");
                        self->Read();
                        self->WriteNext();
                    });
            });
    });
}

void Connection::Read() {
    auto self = shared_from_this();
    ws.async_read(buffer, [self](beast::error_code error, size_t) {
        if (error)
            return self->Fail(error == websocket::error::closed ? "closed by the server"
                                                                 : error.message());
        self->network.Happened(self->generation, NetworkEventKind::Received,
                               beast::buffers_to_string(self->buffer.data()), "");
        self->buffer.consume(self->buffer.size());
        self->Read();
    });
}

void Connection::Send(std::string bytes) {
    if (done)
        return;
    unsentBytes += bytes.size();
    unsent.push_back(std::move(bytes));
    if (unsentBytes > kMostUnsent)
        return Fail("the server takes nothing");
    WriteNext();
}

void Connection::WriteNext() {
    if (!open || writing || done || unsent.empty())
        return;
    writing = true;
    auto self = shared_from_this();
    ws.async_write(asio::buffer(unsent.front()), [self](beast::error_code error, size_t) {
        self->writing = false;
        if (error)
            return self->Fail(error.message());
        self->unsentBytes -= self->unsent.front().size();
        self->unsent.pop_front();
        self->WriteNext();
    });
}

void Connection::Fail(const std::string& reason) {
    if (done)
        return;
    network.Happened(generation, NetworkEventKind::Closed, "", reason);
    Close();
}

// At once, with no closing handshake to wait on: the game has moved on.
void Connection::Close() {
    done = true;
    beast::error_code ignored;
    resolver.cancel();
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).socket().close(ignored);
}

Network& TheNetwork() {
    static Network network;
    return network;
}

} // namespace

void OpenNetwork(const std::string& url) {
    TheNetwork().Open(url);
}

void SendNetwork(const std::string& bytes) {
    TheNetwork().Send(bytes);
}

bool TakeNetworkEvent(NetworkEvent& event) {
    return TheNetwork().Take(event);
}

NetworkState NetworkStateNow() {
    return TheNetwork().State();
}

void CloseNetwork() {
    TheNetwork().Close();
}
