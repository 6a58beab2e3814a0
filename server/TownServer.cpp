// TownServer: the listening socket and the connections it takes (up to the
// limit), the counters logged now and then, and the stop that closes every
// player's connection. The connections are PlayerSession's, the towns
// TownPlayers.cpp's and TownPresence.cpp's; each connection is given here
// the handlers that take its join, its poses and its end to the towns.
#include "server/TownServer.h"

#include "server/PlayerSession.h"
#include "server/ServerState.h"

#include <boost/beast/core.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// A session's join, poses and end go to the towns (TownPlayers.cpp,
// TownPresence.cpp). The session holds the server, so the server outlives
// every call.
SessionHandlers TownHandlers(TownServer::Impl* server) {
    // Filled by position: the join, the pose, then the end of a session.
    return {
        [server](const std::shared_ptr<PlayerSession>& session, const JoinMessage& join) {
            server->Join(session, join);
        },
        [server](PlayerSession& session, const PlayerPose& pose) { server->Moved(session, pose); },
        [server](PlayerSession* session, const std::string& town) {
            server->Leave(session, town);
        }};
}

} // namespace

// Nothing asynchronous starts here, because shared_from_this works only once a shared_ptr owns the
// object; Listen starts the loops.
TownServer::Impl::Impl(asio::io_context& io, TownStore& store, const ServerOptions& options)
    : io(io), store(store), options(options), acceptor(io), statsTimer(io),
      storeThreads(static_cast<size_t>(options.storeThreads)), presenceTimer(io),
      newTowns(options.townsPerSecond, 2 * options.townsPerSecond) {
    std::random_device seed;
    random.seed((static_cast<uint64_t>(seed()) << 32) ^ seed());
    // OnPresence drops messages that carry its own server's id, so two servers with the same id
    // would not see each other's players; hence 64 random bits.
    serverId = (static_cast<uint64_t>(seed()) << 32) | seed();
}

void TownServer::Impl::Accept() {
    // One accept is pending at a time, and its handler holds the Impl alive. The handler starts
    // the next one even after an error or a refused connection; only stopped ends the chain.
    acceptor.async_accept([self = shared_from_this()](beast::error_code error, tcp::socket socket) {
        if (self->stopped)
            return;
        if (!error) {
            // A connection over the limit is accepted and closed at once, so it does not sit in
            // the listen queue, and accepting goes on for when a place comes free.
            if (self->connections >= self->options.maxConnections) {
                self->counters.Count("over the connection limit");
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                // Zero or less leaves the system's own buffer size. A failure to set it is
                // ignored, since the connection works without it.
                if (self->options.socketSendBuffer > 0) {
                    beast::error_code ignored;
                    socket.set_option(
                        asio::socket_base::send_buffer_size(self->options.socketSendBuffer),
                        ignored);
                }
                auto session = std::make_shared<PlayerSession>(std::move(socket), self,
                                                               TownHandlers(self.get()));
                // Held weakly, so the list lets Stop find the sessions without keeping ended ones
                // alive. Their empty entries are swept once the list passes twice the connections
                // plus 64: with 100 connected, at the 265th entry.
                self->sessions.push_back(session);
                session->Start();
            }
        }
        // Forget sessions that have ended, now and then.
        if (self->sessions.size() > 2 * static_cast<size_t>(self->connections) + 64)
            self->sessions.erase(std::remove_if(self->sessions.begin(), self->sessions.end(),
                                                [](const std::weak_ptr<PlayerSession>& s) {
                                                    return s.expired();
                                                }),
                                 self->sessions.end());
        self->Accept();
    });
}

void TownServer::Impl::LogStats() {
    // The timer wants whole clock ticks, while the option may be a fraction: 0.5 becomes half a
    // second.
    statsTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.statsSeconds)));
    statsTimer.async_wait([self = shared_from_this()](beast::error_code error) {
        // A cancelled wait comes back with an error, but a handler already queued when Stop
        // cancels comes without one, so stopped is checked too.
        if (error || self->stopped)
            return;
        // Nothing is logged for a period in which no counter changed.
        if (self->counters.changed) {
            self->counters.changed = false;
            Log(std::to_string(self->connections) + " connected, " +
                std::to_string(self->towns.size()) + " towns; " + self->counters.Line());
        }
        self->LogStats();
    });
}

TownServer::TownServer(asio::io_context& io, TownStore& store, const ServerOptions& options)
    : impl_(std::make_shared<Impl>(io, store, options)) {}

TownServer::~TownServer() {
    // Stop comes before the joins, which then wait for the jobs already posted, so a snapshot
    // handed over earlier still gets its try at being stored.
    Stop();
    impl_->storeThreads.join();
    impl_->relayThread.join();
}

bool TownServer::Listen(std::string& error) {
    beast::error_code code;
    // Only a literal address is taken; a host name is not looked up and gives the error below.
    const auto address = asio::ip::make_address(impl_->options.listenHost, code);
    if (code) {
        error = "'" + impl_->options.listenHost + "' is not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, impl_->options.listenPort);
    impl_->acceptor.open(endpoint.protocol(), code);
    // Each step runs only if the ones before it succeeded, so code still holds the first failure
    // when the message is made. Address reuse must be set before the bind to have effect on it.
    if (!code)
        impl_->acceptor.set_option(asio::socket_base::reuse_address(true), code);
    if (!code)
        impl_->acceptor.bind(endpoint, code);
    if (!code)
        impl_->acceptor.listen(asio::socket_base::max_listen_connections, code);
    if (code) {
        error = "cannot listen on " + impl_->options.listenHost + ":" +
                std::to_string(impl_->options.listenPort) + ": " + code.message();
        return false;
    }
    // The three loops start only once the socket listens, and each renews itself until stopped is
    // set.
    impl_->Accept();
    impl_->LogStats();
    impl_->KeepPresence();
    return true;
}

uint16_t TownServer::Port() const {
    beast::error_code ignored;
    // Asked of the socket and not of the options, so that a configured port of 0 gives the one the
    // system chose.
    return impl_->acceptor.local_endpoint(ignored).port();
}

void TownServer::Stop() {
    Impl& impl = *impl_;
    if (impl.stopped)
        return;
    // Set before anything is closed or cancelled, since the handlers this sets off look at it to
    // know they must not start again. It also makes a second call, such as the destructor's after
    // an explicit stop, do nothing.
    impl.stopped = true;
    beast::error_code ignored;
    impl.acceptor.close(ignored);
    impl.statsTimer.cancel();
    impl.presenceTimer.cancel();
    for (const auto& weak : impl.sessions)
        if (auto session = weak.lock())
            session->Close();
    for (auto& [id, town] : impl.towns) {
        // Both are null while a town is still loading. They are stopped right here, not on a store
        // thread as in DropTown, so that the calls are made before the towns are let go of.
        if (town->subscription)
            town->subscription->Stop();
        if (town->presence)
            town->presence->Stop();
    }
    impl.towns.clear();
    Log("stopped; " + impl.counters.Line());
}
