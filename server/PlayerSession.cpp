// PlayerSession: a player's connection, from the upgrade request to its close.
#include "server/PlayerSession.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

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
// Positions that may come at once, so that a player sending ten a second
// with a little jitter loses none.
constexpr double kPositionBurst = 2;

} // namespace

// A bucket of tokens that starts full. The burst is at least 1, since with less Take could not
// gather the whole token it needs.
Allowance::Allowance(double perSecond, double burst)
    : perSecond_(perSecond), burst_(std::max(1.0, burst)), tokens_(burst_),
      last_(std::chrono::steady_clock::now()) {}

// Adds the tokens earned since the last call, up to the burst, then spends one. At 10 a second
// with a burst of 2, two calls at once pass and a third fails; 100 ms later one more passes.
bool Allowance::Take() {
    const auto now = std::chrono::steady_clock::now();
    tokens_ = std::min(burst_, tokens_ + perSecond_ * std::chrono::duration<double>(
                                                          now - last_).count());
    // Moved on even when the call fails: the fraction earned is already in tokens_, so two tries
    // 50 ms apart add up to one token at 10 a second.
    last_ = now;
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

// Edits may come two seconds' worth at once: at 5 a second, 10. The strand runs this session's
// store work one piece at a time, though the store has several threads.
PlayerSession::PlayerSession(tcp::socket socket, std::shared_ptr<TownServer::Impl> server,
                             SessionHandlers handlers)
    : ws_(std::move(socket)), server_(std::move(server)), handlers_(std::move(handlers)),
      joinTimer_(ws_.get_executor()),
      edits_(server_->options.editsPerSecond, 2 * server_->options.editsPerSecond),
      positions_(kMostPositionsPerSecond, kPositionBurst),
      publishes_(asio::make_strand(server_->storeThreads)) {
    // Counts the object's life, not the open socket: a closed session still counts until the last
    // handler holding it has run.
    ++server_->connections;
}

PlayerSession::~PlayerSession() { --server_->connections; }

// Apart from the constructor because shared_from_this needs a shared_ptr that already owns the
// session. Each handler holds such a pointer, which keeps the session alive while work is pending.
void PlayerSession::Start() {
    // One deadline for the upgrade, the handshake and the join together; Joined or Close cancels
    // it.
    joinTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(server_->options.joinSeconds)));
    joinTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
        // The flags are tested as well as the error: the timer may have run out, with this handler
        // already waiting its turn, just before it was cancelled.
        if (!error && !self->joined_ && !self->closed_) {
            self->server_->counters.Count("join timeout");
            self->Close();
        }
    });
    parser_.emplace();
    parser_->header_limit(kRequestHeaderLimit);
    // An upgrade request has no body, so one that brings a body fails the read.
    parser_->body_limit(0);
    http::async_read(beast::get_lowest_layer(ws_), buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) {
                         self->OnRequest(error);
                     });
}

void PlayerSession::Send(const Bytes& bytes) {
    if (closed_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The front message is the one being written. The reader is too slow when sendQueue messages
    // are waiting or the front has been queued for over sendSeconds. With sendQueue 100, the send
    // that finds 100 queued closes the session. The age is looked at only here, when another
    // message is sent.
    if (queue_.size() >= server_->options.sendQueue ||
        (!queue_.empty() &&
         std::chrono::duration<double>(now - queue_.front().since).count() >
             server_->options.sendSeconds)) {
        server_->counters.Count("slow reader cut off");
        Close();
        return;
    }
    queue_.push_back({bytes, now});
    // One message in the queue means no write was under way, so one starts here. Otherwise
    // WriteNext's handler gets to it; a WebSocket stream allows one write at a time.
    if (queue_.size() == 1)
        WriteNext();
}

// Counts and sends a refusal; editId is 0 where no edit is meant. With thenClose the session stays
// open until the queue has been written, so that the player gets the reason.
void PlayerSession::Refuse(RefusalReason reason, uint32_t editId, bool thenClose) {
    server_->counters.Count(std::string("refused: ") + RefusalReasonName(reason));
    Send(Shared(EncodeRefusal({reason, editId})));
    if (thenClose)
        closeWhenSent_ = true;
}

void PlayerSession::Close() {
    if (closed_)
        return;
    // Set before anything else, so that later calls and handlers still to come turn back, and
    // leave is posted once.
    closed_ = true;
    joinTimer_.cancel();
    // Errors do not matter here: the other side may have gone already.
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
        self->handlers_.leave(self.get(), self->town_);
    });
}

// joined_ is set here and not in OnJoin. Between the two, joining_ turns away a second join, and
// edits are refused as NotJoined.
void PlayerSession::Joined(const std::string& town, bool mayEdit, const Bytes& townBytes) {
    joined_ = true;
    town_ = town;
    mayEdit_ = mayEdit;
    joinTimer_.cancel();
    Send(townBytes);
}

void PlayerSession::OnRequest(beast::error_code error) {
    if (error || closed_) {
        // An aborted read comes from closing the session here, such as at the join timeout, so it
        // is not counted as a bad request.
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
    // Only an Origin that is given is checked, and it must equal a listed one exactly; a request
    // without the header goes on.
    if (origin != request.end() &&
        std::find(allowed.begin(), allowed.end(), std::string(origin->value())) ==
            allowed.end()) {
        server_->counters.Count("origin refused");
        Reject(http::status::forbidden);
        return;
    }
    // The WebSocket stream has timeouts of its own, and the TCP stream's must be off so that the
    // two do not clash.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A longer message ends the read with message_too_big, which OnRead counts before it closes.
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

void PlayerSession::Reject(http::status status) {
    // Shared with the handler, because the response must outlive this function until the write
    // ends. 11 stands for HTTP/1.1.
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::connection, "close");
    response->body() = "Not here.\n";
    response->prepare_payload();
    http::async_write(beast::get_lowest_layer(ws_), *response,
                      [self = shared_from_this(), response](beast::error_code, size_t) {
                          self->Close();
                      });
}

// One read at a time: OnRead asks for the next when it has dealt with the last message, so a
// player's messages are handled in order.
void PlayerSession::Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, size_t) {
        self->OnRead(error);
    });
}

void PlayerSession::OnRead(beast::error_code error) {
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
    // A text message is not parsed at all and counts as an unknown kind.
    const ProtocolError parsed =
        ws_.got_binary()
            ? ParseMessage(static_cast<const uint8_t*>(data.data()), data.size(), message)
            : ProtocolError::UnknownKind;
    // Only after parsing, since data points into buffer_; emptied so that the next message does
    // not land behind this one.
    buffer_.consume(buffer_.size());
    if (parsed != ProtocolError::None)
        Bad();
    else if (message.kind == MessageKind::Join)
        OnJoin(message.join);
    else if (message.kind == MessageKind::Edit)
        OnEdit(message.edit);
    else if (message.kind == MessageKind::CreateTown)
        OnCreateTown(message.create);
    else if (message.kind == MessageKind::Position)
        OnPosition(message.position.pose);
    else
        Bad();
    // Handling the message may have closed the session, for instance when a reply found the queue
    // full.
    if (!closed_)
        Read();
}

void PlayerSession::Bad() {
    // The first seven bad messages are refused and the eighth also closes. Good messages in
    // between do not set the count back.
    Refuse(RefusalReason::BadMessage, 0, ++badMessages_ >= kBadMessagesAllowed);
}

void PlayerSession::OnJoin(const JoinMessage& join) {
    if (joined_ || joining_) {
        Refuse(RefusalReason::AlreadyJoined, 0, false);
        return;
    }
    if (join.version != kProtocolVersion) {
        Refuse(RefusalReason::WrongVersion, 0, true);
        return;
    }
    // Set before the handler is called, so that a second join arriving before the answer is
    // refused.
    joining_ = true;
    clientId_ = join.client;
    handlers_.join(shared_from_this(), join);
}

void PlayerSession::OnEdit(const EditMessage& message) {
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
    // Comes after the other checks, so an edit refused by them uses up none of the allowance.
    if (!edits_.Take()) {
        Refuse(RefusalReason::TooFast, message.editId, false);
        return;
    }
    // One player's edits are stored one after another, in the order sent.
    // The session goes back whole to the network thread, so that it is
    // never let go of (and destroyed) on a store thread.
    asio::post(publishes_, [self = shared_from_this(), message, town = town_]() mutable {
        uint64_t sequence = 0;
        // The client's id and the edit's make the name: client "ab" with edit 7 gives "ab.7", and
        // the same edit sent again gives the same name.
        const std::string name = self->clientId_ + "." + std::to_string(message.editId);
        const bool stored = self->server_->store.PublishEdit(town, message.edit, name, sequence);
        // Taken before self is moved into the inner handler, as self is empty after that.
        const auto executor = self->ws_.get_executor();
        asio::post(executor, [self = std::move(self), message, stored, sequence] {
            // The player hears of success only once the store has the edit. If the session closed
            // meanwhile, Send drops the answer.
            if (stored)
                self->Send(Shared(EncodeAck({message.editId, sequence})));
            else
                self->Refuse(RefusalReason::StoreFailed, message.editId, false);
        });
    });
}

// A new town, before any join, where the server makes them: stored as its
// first snapshot, then its id and keys go back to this player alone.
void PlayerSession::OnCreateTown(const CreateTownMessage& create) {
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
    // The connection's own limit is tested first, so a player who has reached it takes nothing
    // from the allowance all connections share.
    if (townsMade_ >= options.townsPerConnection || !server_->newTowns.Take()) {
        Refuse(RefusalReason::TooManyTowns, 0, false);
        return;
    }
    // Counted before the town is stored, so that requests sent in quick succession cannot pass the
    // limit while the first is still being written. A failed try counts too.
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
            // The keys go out only for a town that was stored; otherwise the player would hold
            // keys to nothing.
            if (!stored) {
                self->Refuse(RefusalReason::StoreFailed, 0, false);
                return;
            }
            self->server_->counters.Count("towns made");
            self->Send(Shared(EncodeTownCreated({town.id, town.buildKey, town.watchKey})));
        });
    });
}

// Positions are never refused, only dropped: a refusal would cost as much
// as the position.
void PlayerSession::OnPosition(const PlayerPose& pose) {
    if (!joined_) {
        server_->counters.Count("positions before a join dropped");
        return;
    }
    // Dropping one does little harm, as the next position replaces it.
    if (!positions_.Take()) {
        server_->counters.Count("positions over 10 a second dropped");
        return;
    }
    handlers_.moved(*this, pose);
}

void PlayerSession::WriteNext() {
    // The message stays at the front of the queue while it is written, because the buffer points
    // at its bytes; it is popped when the write has ended.
    ws_.async_write(asio::buffer(*queue_.front().bytes),
                    [self = shared_from_this()](beast::error_code error, size_t) {
                        // Close has already cut the queue down, so there is nothing left to go on
                        // with.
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

// Reached when the queue is empty after a refusal that ends the connection. It sends a WebSocket
// close frame first; Close then follows whether or not the other side answered properly.
void PlayerSession::CloseGently() {
    ws_.async_close(websocket::close_code::policy_error,
                    [self = shared_from_this()](beast::error_code) { self->Close(); });
}
