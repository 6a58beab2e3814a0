// TownServer: players' connections (Boost.Beast), towns loaded from the store,
// every message checked, edits stored before they are acknowledged.
#include "server/TownServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Bytes of an upgrade request's header; a browser's is well under 2 KiB.
constexpr uint32_t kRequestHeaderLimit = 8192;
// Messages that are no message of the protocol a connection may send before
// it is closed.
constexpr int kBadMessagesAllowed = 8;

using Bytes = std::shared_ptr<const std::string>;

Bytes Shared(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

void Log(const std::string& line) {
    std::fprintf(stderr, "tolvara-server: %s\n", line.c_str());
}

// What was refused or cut off, by name, and logged when it changes.
struct Counters {
    std::map<std::string, uint64_t> counts;
    bool changed = false;
    void Count(const std::string& what) {
        ++counts[what];
        changed = true;
    }
    std::string Line() const {
        std::string line;
        for (const auto& [what, count] : counts)
            line += (line.empty() ? "" : ", ") + what + " " + std::to_string(count);
        return line.empty() ? "nothing refused" : line;
    }
};

// An allowance of edits (or new towns): perSecond, up to twice that at once
// and at least one, so that a rate under one every two seconds still allows
// something.
class EditAllowance {
public:
    explicit EditAllowance(double perSecond)
        : perSecond_(perSecond), burst_(std::max(1.0, 2 * perSecond)), tokens_(burst_),
          last_(std::chrono::steady_clock::now()) {}
    bool Take() {
        const auto now = std::chrono::steady_clock::now();
        tokens_ = std::min(burst_, tokens_ + perSecond_ * std::chrono::duration<double>(
                                                              now - last_).count());
        last_ = now;
        if (tokens_ < 1)
            return false;
        tokens_ -= 1;
        return true;
    }

private:
    double perSecond_, burst_, tokens_;
    std::chrono::steady_clock::time_point last_;
};

class Session;

struct Town {
    std::string id;
    TownSnapshot state;      // the keys' hashes and the cells as of applied
    uint64_t applied = 0;    // the stream's sequence of the last edit in state
    uint64_t readyAt = 0;    // loaded once applied reaches it
    bool loaded = false;     // the snapshot is in state
    bool ready = false;      // and the edits up to readyAt
    // Edits the subscription delivered before the snapshot was in state.
    std::vector<std::pair<uint64_t, std::optional<CellEdit>>> early;
    int sinceSnapshot = 0;
    std::vector<std::pair<std::shared_ptr<Session>, JoinMessage>> waiting;
    std::vector<std::shared_ptr<Session>> players;
    std::shared_ptr<EditSubscription> subscription;
};

} // namespace

struct TownServer::Impl : std::enable_shared_from_this<TownServer::Impl> {
    Impl(asio::io_context& io, TownStore& store, const ServerOptions& options)
        : io(io), store(store), options(options), acceptor(io), statsTimer(io),
          storeThreads(static_cast<size_t>(options.storeThreads)),
          newTowns(options.townsPerSecond) {}

    asio::io_context& io;
    TownStore& store;
    ServerOptions options;
    tcp::acceptor acceptor;
    asio::steady_timer statsTimer;
    asio::thread_pool storeThreads;
    std::map<std::string, std::shared_ptr<Town>> towns;
    std::vector<std::weak_ptr<Session>> sessions;
    EditAllowance newTowns; // the server's allowance of new towns, all players together
    Counters counters;
    int connections = 0;
    bool stopped = false;

    void Accept();
    void LogStats();
    void Join(const std::shared_ptr<Session>& session, const JoinMessage& join);
    void LoadTown(const std::shared_ptr<Town>& town);
    void TownLoaded(const std::shared_ptr<Town>& town, StoreAnswer answer);
    void OnStoredEdit(const std::shared_ptr<Town>& town, uint64_t sequence,
                      const std::optional<CellEdit>& edit);
    void Admit(const std::shared_ptr<Town>& town, const std::shared_ptr<Session>& session,
               const JoinMessage& join);
    void Leave(Session* session, const std::string& townId);
    void DropTown(const std::shared_ptr<Town>& town);
};

namespace {

// One player's connection: the upgrade, its checks, the reads, the bounded
// queue of messages to send.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::shared_ptr<TownServer::Impl> server)
        : ws_(std::move(socket)), server_(std::move(server)), joinTimer_(ws_.get_executor()),
          allowance_(server_->options.editsPerSecond),
          publishes_(asio::make_strand(server_->storeThreads)) {
        ++server_->connections;
    }
    ~Session() { --server_->connections; }

    void Start() {
        joinTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(server_->options.joinSeconds)));
        joinTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error && !self->joined_ && !self->closed_) {
                self->server_->counters.Count("join timeout");
                self->Close();
            }
        });
        parser_.emplace();
        parser_->header_limit(kRequestHeaderLimit);
        parser_->body_limit(0);
        http::async_read(beast::get_lowest_layer(ws_), buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, size_t) {
                             self->OnRequest(error);
                         });
    }

    // Sends a message, or cuts the player off when too many wait already.
    void Send(const Bytes& bytes) {
        if (closed_)
            return;
        if (queue_.size() >= server_->options.sendQueue) {
            server_->counters.Count("slow reader cut off");
            Close();
            return;
        }
        queue_.push_back(bytes);
        if (queue_.size() == 1)
            WriteNext();
    }

    // Refuses a message; the refusals that end the connection close it once sent.
    void Refuse(RefusalReason reason, uint32_t editId, bool thenClose) {
        server_->counters.Count(std::string("refused: ") + RefusalReasonName(reason));
        Send(Shared(EncodeRefusal({reason, editId})));
        if (thenClose)
            closeWhenSent_ = true;
    }

    // Ends the connection at once; whatever waits to be sent is dropped.
    void Close() {
        if (closed_)
            return;
        closed_ = true;
        joinTimer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
        // Whatever waits is dropped, but for the message being written: its
        // write still holds it until it ends with the socket.
        if (!queue_.empty())
            queue_.erase(queue_.begin() + 1, queue_.end());
        // Later, not now: Close may be called while the town's players are
        // being gone through (a broadcast that cuts off a slow reader).
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            self->server_->Leave(self.get(), self->town_);
        });
    }

    void Joined(const std::string& town, bool mayEdit, const Bytes& townBytes) {
        joined_ = true;
        town_ = town;
        mayEdit_ = mayEdit;
        joinTimer_.cancel();
        Send(townBytes);
    }

    bool closed() const { return closed_; }

private:
    void OnRequest(beast::error_code error) {
        if (error || closed_) {
            if (error && error != asio::error::operation_aborted)
                server_->counters.Count("bad upgrade request");
            Close();
            return;
        }
        const auto& request = parser_->get();
        if (!websocket::is_upgrade(request)) {
            server_->counters.Count("not a WebSocket");
            Reject(http::status::bad_request);
            return;
        }
        const auto origin = request.find(http::field::origin);
        const auto& allowed = server_->options.origins;
        if (origin != request.end() &&
            std::find(allowed.begin(), allowed.end(), std::string(origin->value())) ==
                allowed.end()) {
            server_->counters.Count("origin refused");
            Reject(http::status::forbidden);
            return;
        }
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kMaxMessageBytes);
        ws_.binary(true);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (error) {
                self->server_->counters.Count("bad WebSocket handshake");
                self->Close();
                return;
            }
            self->Read();
        });
    }

    void Reject(http::status status) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::connection, "close");
        response->body() = "Not here.\n";
        response->prepare_payload();
        http::async_write(beast::get_lowest_layer(ws_), *response,
                          [self = shared_from_this(), response](beast::error_code, size_t) {
                              self->Close();
                          });
    }

    void Read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, size_t) {
            self->OnRead(error);
        });
    }

    void OnRead(beast::error_code error) {
        if (closed_)
            return;
        if (error) {
            if (error == websocket::error::message_too_big)
                server_->counters.Count("refused: " +
                                        std::string(RefusalReasonName(RefusalReason::TooLarge)));
            Close();
            return;
        }
        const auto data = buffer_.cdata();
        Message message;
        const ProtocolError parsed =
            ws_.got_binary()
                ? ParseMessage(static_cast<const uint8_t*>(data.data()), data.size(), message)
                : ProtocolError::UnknownKind;
        buffer_.consume(buffer_.size());
        if (parsed != ProtocolError::None)
            Bad();
        else if (message.kind == MessageKind::Join)
            OnJoin(message.join);
        else if (message.kind == MessageKind::Edit)
            OnEdit(message.edit);
        else if (message.kind == MessageKind::CreateTown)
            OnCreateTown(message.create);
        else
            Bad();
        if (!closed_)
            Read();
    }

    void Bad() {
        Refuse(RefusalReason::BadMessage, 0, ++badMessages_ >= kBadMessagesAllowed);
    }

    void OnJoin(const JoinMessage& join) {
        if (joined_ || joining_) {
            Refuse(RefusalReason::AlreadyJoined, 0, false);
            return;
        }
        if (join.version != kProtocolVersion) {
            Refuse(RefusalReason::WrongVersion, 0, true);
            return;
        }
        joining_ = true;
        server_->Join(shared_from_this(), join);
    }

    void OnEdit(const EditMessage& message) {
        if (!joined_) {
            Refuse(RefusalReason::NotJoined, message.editId, false);
            return;
        }
        if (!mayEdit_) {
            Refuse(RefusalReason::WatchOnly, message.editId, false);
            return;
        }
        const EditCheck check = CheckEdit(message.edit);
        if (!check.ok) {
            Refuse(check.reason, message.editId, false);
            return;
        }
        if (!allowance_.Take()) {
            Refuse(RefusalReason::TooFast, message.editId, false);
            return;
        }
        // One player's edits are stored one after another, in the order sent.
        // The session goes back whole to the network thread, so that it is
        // never let go of (and destroyed) on a store thread.
        asio::post(publishes_, [self = shared_from_this(), message, town = town_]() mutable {
            uint64_t sequence = 0;
            const bool stored = self->server_->store.PublishEdit(town, message.edit, sequence);
            const auto executor = self->ws_.get_executor();
            asio::post(executor, [self = std::move(self), message, stored, sequence] {
                if (stored)
                    self->Send(Shared(EncodeAck({message.editId, sequence})));
                else
                    self->Refuse(RefusalReason::StoreFailed, message.editId, false);
            });
        });
    }

    // A new town, before any join, where the server makes them: stored as
    // its first snapshot, then its id and keys go back to this player alone.
    void OnCreateTown(const CreateTownMessage& create) {
        const ServerOptions& options = server_->options;
        if (joined_ || joining_) {
            Refuse(RefusalReason::AlreadyJoined, 0, false);
            return;
        }
        if (create.version != kProtocolVersion) {
            Refuse(RefusalReason::WrongVersion, 0, true);
            return;
        }
        if (!options.allowCreate) {
            Refuse(RefusalReason::CreatingOff, 0, false);
            return;
        }
        if (townsMade_ >= options.townsPerConnection || !server_->newTowns.Take()) {
            Refuse(RefusalReason::TooManyTowns, 0, false);
            return;
        }
        ++townsMade_;
        std::optional<NewTownRecord> town = MakeNewTown(create.cells);
        if (!town) {
            Refuse(RefusalReason::StoreFailed, 0, false);
            return;
        }
        asio::post(publishes_, [self = shared_from_this(), town = std::move(*town)]() mutable {
            const bool stored = self->server_->store.PublishSnapshot(town.id, town.snapshot);
            const auto executor = self->ws_.get_executor();
            asio::post(executor, [self = std::move(self), town = std::move(town), stored] {
                if (!stored) {
                    self->Refuse(RefusalReason::StoreFailed, 0, false);
                    return;
                }
                self->server_->counters.Count("towns made");
                self->Send(Shared(EncodeTownCreated({town.id, town.buildKey, town.watchKey})));
            });
        });
    }

    void WriteNext() {
        ws_.async_write(asio::buffer(*queue_.front()),
                        [self = shared_from_this()](beast::error_code error, size_t) {
                            if (self->closed_)
                                return;
                            if (error) {
                                self->Close();
                                return;
                            }
                            self->queue_.pop_front();
                            if (!self->queue_.empty())
                                self->WriteNext();
                            else if (self->closeWhenSent_)
                                self->CloseGently();
                        });
    }

    void CloseGently() {
        ws_.async_close(websocket::close_code::policy_error,
                        [self = shared_from_this()](beast::error_code) { self->Close(); });
    }

    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<TownServer::Impl> server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    asio::steady_timer joinTimer_;
    std::deque<Bytes> queue_;
    EditAllowance allowance_;
    asio::strand<asio::thread_pool::executor_type> publishes_;
    std::string town_;
    bool joining_ = false, joined_ = false, mayEdit_ = false;
    bool closed_ = false, closeWhenSent_ = false;
    int badMessages_ = 0;
    int townsMade_ = 0;
};

} // namespace

void TownServer::Impl::Accept() {
    acceptor.async_accept([self = shared_from_this()](beast::error_code error, tcp::socket socket) {
        if (self->stopped)
            return;
        if (!error) {
            if (self->connections >= self->options.maxConnections) {
                self->counters.Count("over the connection limit");
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                if (self->options.socketSendBuffer > 0) {
                    beast::error_code ignored;
                    socket.set_option(
                        asio::socket_base::send_buffer_size(self->options.socketSendBuffer),
                        ignored);
                }
                auto session = std::make_shared<Session>(std::move(socket), self);
                self->sessions.push_back(session);
                session->Start();
            }
        }
        // Forget sessions that have ended, now and then.
        if (self->sessions.size() > 2 * static_cast<size_t>(self->connections) + 64)
            self->sessions.erase(std::remove_if(self->sessions.begin(), self->sessions.end(),
                                                [](const std::weak_ptr<Session>& s) {
                                                    return s.expired();
                                                }),
                                 self->sessions.end());
        self->Accept();
    });
}

void TownServer::Impl::LogStats() {
    statsTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.statsSeconds)));
    statsTimer.async_wait([self = shared_from_this()](beast::error_code error) {
        if (error || self->stopped)
            return;
        if (self->counters.changed) {
            self->counters.changed = false;
            Log(std::to_string(self->connections) + " connected, " +
                std::to_string(self->towns.size()) + " towns; " + self->counters.Line());
        }
        self->LogStats();
    });
}

void TownServer::Impl::Join(const std::shared_ptr<Session>& session, const JoinMessage& join) {
    auto found = towns.find(join.town);
    if (found != towns.end() && found->second->ready) {
        Admit(found->second, session, join);
        return;
    }
    if (found != towns.end()) {
        found->second->waiting.emplace_back(session, join);
        return;
    }
    auto town = std::make_shared<Town>();
    town->id = join.town;
    town->waiting.emplace_back(session, join);
    towns[join.town] = town;
    LoadTown(town);
}

// The snapshot and the last edit's sequence, then the edits from the
// snapshot on; the town is ready once they reach that sequence.
void TownServer::Impl::LoadTown(const std::shared_ptr<Town>& town) {
    asio::post(storeThreads, [self = shared_from_this(), town]() mutable {
        TownSnapshot snapshot;
        uint64_t last = 0;
        StoreAnswer answer = self->store.LoadSnapshot(town->id, snapshot);
        if (answer == StoreAnswer::Found)
            answer = self->store.LastEditSequence(town->id, last);
        std::shared_ptr<EditSubscription> subscription;
        if (answer == StoreAnswer::Found) {
            std::weak_ptr<Town> weak = town;
            // The subscription's closure lives on NATS's thread until its
            // last message is out, which may be after the server has gone:
            // it holds the server weakly, so the server is never let go
            // there (after the io_context it uses). The town stops the
            // subscription before the server, and with it the io_context,
            // is gone.
            std::weak_ptr<Impl> server = self;
            asio::io_context& io = self->io;
            subscription = self->store.SubscribeEdits(
                town->id, snapshot.covers + 1,
                [server, weak, &io](uint64_t sequence, std::optional<CellEdit> edit) {
                    asio::post(io, [server, weak, sequence, edit] {
                        auto self = server.lock();
                        auto town = weak.lock();
                        if (self && town)
                            self->OnStoredEdit(town, sequence, edit);
                    });
                });
            if (!subscription)
                answer = StoreAnswer::Failed;
        }
        // The town and the server go back whole to the network thread, so
        // that neither is let go of on a store thread.
        asio::io_context& network = self->io;
        asio::post(network, [self = std::move(self), town = std::move(town), answer, snapshot,
                             last, subscription] {
            town->state = snapshot;
            town->applied = snapshot.covers;
            town->readyAt = last;
            town->subscription = subscription;
            town->loaded = true;
            if (answer == StoreAnswer::Found)
                for (const auto& [sequence, edit] : std::exchange(town->early, {}))
                    self->OnStoredEdit(town, sequence, edit);
            if (!town->ready)
                self->TownLoaded(town, answer);
        });
    });
}

void TownServer::Impl::TownLoaded(const std::shared_ptr<Town>& town, StoreAnswer answer) {
    if (answer != StoreAnswer::Found || stopped) {
        // Unknown and unreachable towns look alike to a player: nobody
        // without a key learns whether a town exists.
        if (answer == StoreAnswer::Failed)
            Log("town " + TownLogName(town->id) + "...: the store did not answer");
        auto waiting = std::move(town->waiting);
        DropTown(town);
        for (auto& [session, join] : waiting)
            session->Refuse(answer == StoreAnswer::Failed ? RefusalReason::StoreFailed
                                                          : RefusalReason::NoSuchTown,
                            0, true);
        return;
    }
    if (town->applied >= town->readyAt) {
        town->ready = true;
        auto waiting = std::move(town->waiting);
        for (auto& [session, join] : waiting)
            Admit(town, session, join);
    }
}

void TownServer::Impl::OnStoredEdit(const std::shared_ptr<Town>& town, uint64_t sequence,
                                    const std::optional<CellEdit>& edit) {
    if (!town->loaded) {
        town->early.emplace_back(sequence, edit);
        return;
    }
    if (sequence <= town->applied)
        return; // delivered again after the consumer was made anew
    town->applied = sequence;
    if (edit) {
        ApplyEdit(town->state.cells, *edit);
        if (town->ready) {
            const Bytes bytes = Shared(EncodeEdited({sequence, *edit}));
            const auto players = town->players; // Send may cut a player off
            for (const auto& player : players)
                player->Send(bytes);
        }
    } else {
        counters.Count("records in the stream that are no edit");
    }
    if (!town->ready && town->applied >= town->readyAt)
        TownLoaded(town, StoreAnswer::Found);
    if (++town->sinceSnapshot >= options.snapshotEvery) {
        town->sinceSnapshot = 0;
        TownSnapshot snapshot = town->state;
        snapshot.covers = town->applied;
        asio::post(storeThreads, [self = shared_from_this(), id = town->id, snapshot] {
            if (!self->store.PublishSnapshot(id, snapshot))
                Log("town " + TownLogName(id) + "...: a snapshot was not stored");
        });
    }
}

void TownServer::Impl::Admit(const std::shared_ptr<Town>& town,
                             const std::shared_ptr<Session>& session, const JoinMessage& join) {
    if (session->closed())
        return;
    const KeyHash key = HashKey(join.key);
    const bool builds = SameHash(key, town->state.buildKey);
    if (!builds && !SameHash(key, town->state.watchKey)) {
        session->Refuse(RefusalReason::NoSuchTown, 0, true);
        if (town->players.empty() && town->waiting.empty())
            DropTown(town);
        return;
    }
    if (town->players.size() >= static_cast<size_t>(options.playersPerTown)) {
        session->Refuse(RefusalReason::TownFull, 0, true);
        return;
    }
    town->players.push_back(session);
    session->Joined(town->id, builds,
                    Shared(EncodeTown({kProtocolVersion, builds, town->applied, town->state.cells})));
}

void TownServer::Impl::Leave(Session* session, const std::string& townId) {
    const auto found = towns.find(townId);
    if (found == towns.end())
        return;
    const std::shared_ptr<Town> town = found->second;
    auto& players = town->players;
    players.erase(std::remove_if(players.begin(), players.end(),
                                 [session](const std::shared_ptr<Session>& p) {
                                     return p.get() == session;
                                 }),
                  players.end());
    if (players.empty() && town->waiting.empty() && town->ready)
        DropTown(town);
}

void TownServer::Impl::DropTown(const std::shared_ptr<Town>& town) {
    const auto found = towns.find(town->id);
    if (found != towns.end() && found->second == town)
        towns.erase(found);
    // Ending a JetStream consumer asks the server: off the network thread.
    if (auto subscription = std::move(town->subscription))
        asio::post(storeThreads, [subscription] { subscription->Stop(); });
}

TownServer::TownServer(asio::io_context& io, TownStore& store, const ServerOptions& options)
    : impl_(std::make_shared<Impl>(io, store, options)) {}

TownServer::~TownServer() {
    Stop();
    impl_->storeThreads.join();
}

bool TownServer::Listen(std::string& error) {
    beast::error_code code;
    const auto address = asio::ip::make_address(impl_->options.listenHost, code);
    if (code) {
        error = "'" + impl_->options.listenHost + "' is not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, impl_->options.listenPort);
    impl_->acceptor.open(endpoint.protocol(), code);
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
    impl_->Accept();
    impl_->LogStats();
    return true;
}

uint16_t TownServer::Port() const {
    beast::error_code ignored;
    return impl_->acceptor.local_endpoint(ignored).port();
}

void TownServer::Stop() {
    Impl& impl = *impl_;
    if (impl.stopped)
        return;
    impl.stopped = true;
    beast::error_code ignored;
    impl.acceptor.close(ignored);
    impl.statsTimer.cancel();
    for (const auto& weak : impl.sessions)
        if (auto session = weak.lock())
            session->Close();
    for (auto& [id, town] : impl.towns)
        if (town->subscription)
            town->subscription->Stop();
    impl.towns.clear();
    Log("stopped; " + impl.counters.Line());
}
