// TestPlayer: the tests' player, on Boost.Beast.
#include "tests/server/TestPlayer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Plays one client over a WebSocket, with asynchronous Beast calls made to look blocking: a call
// starts an operation, then RunUntil turns the io_context until it completes. Connect starts a
// read that ReadNext keeps renewing, and parsed messages queue in inbox_ whenever the context
// runs, even during a send. Next and Poll take them out through Take, which updates the copy of
// the town. Players made from a sibling share its context, so one player's wait also runs the
// others' handlers.
struct TestPlayer::Io {
    explicit Io(std::shared_ptr<asio::io_context> shared)
        : owner(shared ? std::move(shared) : std::make_shared<asio::io_context>()),
          context(*owner), ws(context) {}
    // Declared before context and ws so that it is built first and destroyed last; the shared
    // pointer keeps the context alive until the last player on it has gone.
    std::shared_ptr<asio::io_context> owner;
    asio::io_context& context;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    bool reading = false;
};

TestPlayer::TestPlayer(const TestPlayer* sibling)
    : io_(new Io(sibling ? sibling->io_->owner : nullptr)) {}

TestPlayer::~TestPlayer() {
    beast::error_code ignored;
    beast::get_lowest_layer(io_->ws).socket().close(ignored);
}

std::chrono::steady_clock::time_point TestPlayer::Deadline(double seconds) {
    return Now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(seconds));
}

// Runs the context until done holds or the time is up.
template <typename Done> static bool RunUntil(asio::io_context& context, Done done,
                                              double seconds) {
    const auto end = TestPlayer::Deadline(seconds);
    while (!done()) {
        if (TestPlayer::Now() >= end)
            return false;
        // A context that ran out of work stays stopped and would return at once, so it is
        // restarted each round. Running one handler at a time lets done be asked after each.
        context.restart();
        context.run_one_until(end);
    }
    return true;
}

bool TestPlayer::Connect(uint16_t port, const std::string& origin, double seconds) {
    bool done = false;
    beast::error_code result;
    auto& stream = beast::get_lowest_layer(io_->ws);
    stream.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
    if (receiveBuffer_ > 0) {
        // The option needs an open socket, and it is set before connecting because TCP agrees its
        // window scale then.
        stream.socket().open(tcp::v4());
        stream.socket().set_option(asio::socket_base::receive_buffer_size(receiveBuffer_));
    }
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                         [&](beast::error_code error) {
                             result = error;
                             done = true;
                         });
    // The stream's own expiry comes after seconds, so the extra second lets it end the connect
    // with an error and the handler run while done and result still exist.
    if (!RunUntil(io_->context, [&] { return done; }, seconds + 1) || result)
        return false;
    // The WebSocket stream keeps its own timeouts, set below, and the TCP stream's timer would
    // interfere with them.
    stream.expires_never();
    io_->ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& r) {
        if (!origin.empty())
            r.set(beast::http::field::origin, origin);
    }));
    io_->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    io_->ws.read_message_max(1 << 20); // the client reads whatever a server sends
    io_->ws.binary(true);
    done = false;
    auto response = std::make_shared<websocket::response_type>();
    io_->ws.async_handshake(*response, "127.0.0.1:" + std::to_string(port), "/",
                            [&](beast::error_code error) {
                                result = error;
                                done = true;
                            });
    if (!RunUntil(io_->context, [&] { return done; }, seconds) || result) {
        refusedStatus_ = static_cast<int>(response->result_int());
        closed_ = true;
        return false;
    }
    ReadNext();
    return true;
}

// Each good read starts the next, so at most one is pending, as Beast requires. An error or a
// message that does not parse sets closed_ and ends the chain.
void TestPlayer::ReadNext() {
    io_->reading = true;
    io_->ws.async_read(io_->buffer, [this](beast::error_code error, size_t) {
        io_->reading = false;
        if (error) {
            closed_ = true;
            return;
        }
        const auto data = io_->buffer.cdata();
        Message message;
        if (ParseMessage(static_cast<const uint8_t*>(data.data()), data.size(), message) ==
            ProtocolError::None)
            inbox_.push_back(message);
        else
            closed_ = true; // a server's message that is none: a fault of the server
        // async_read appends to the buffer, so the message is dropped before the next read, but
        // only after parsing, as data points into it.
        io_->buffer.consume(io_->buffer.size());
        // StopReading takes effect here, after the read that was already pending, so one more
        // message can still reach inbox_.
        if (!closed_ && !stopReading_)
            ReadNext();
    });
}

// True means the bytes were written, not that the server accepted them. A failed or late write
// sets closed_, and later sends then fail at once.
bool TestPlayer::SendBytes(const std::string& bytes, bool binary, double seconds) {
    if (closed_)
        return false;
    bool done = false;
    beast::error_code result;
    io_->ws.binary(binary);
    io_->ws.async_write(asio::buffer(bytes), [&](beast::error_code error, size_t) {
        result = error;
        done = true;
    });
    if (!RunUntil(io_->context, [&] { return done; }, seconds) || result) {
        closed_ = true;
        return false;
    }
    return true;
}

bool TestPlayer::SendEdit(uint32_t editId, const CellEdit& edit) {
    return SendBytes(EncodeEdit({editId, edit}));
}

void TestPlayer::Take(const Message& message) {
    switch (message.kind) {
    case MessageKind::Town:
        joined_ = true;
        mayEdit_ = message.town.mayEdit;
        cells_ = message.town.cells;
        sequence_ = message.town.sequence;
        break;
    case MessageKind::Edited:
        // Skips edits the copy already holds: at sequence 7, an edit numbered 7 changes nothing
        // and 8 is applied.
        if (message.edited.sequence > sequence_) {
            ApplyEdit(cells_, message.edited.edit);
            sequence_ = message.edited.sequence;
            if (keepArrivals)
                arrivals[sequence_] = Now();
        }
        break;
    case MessageKind::Ack: acks_[message.ack.editId] = message.ack.sequence; break;
    case MessageKind::Refusal: refusals_.push_back(message.refusal); break;
    case MessageKind::Player:
        others_[message.player.number] = message.player;
        ++playerMessages_;
        break;
    case MessageKind::Left:
        others_.erase(message.left.number);
        lefts_.push_back(message.left.number);
        break;
    default: break;
    }
}

std::optional<Message> TestPlayer::Next(double seconds) {
    RunUntil(io_->context, [&] { return !inbox_.empty() || closed_; }, seconds);
    // Tests the queue and not closed_, so messages that came before a close are still handed out.
    if (inbox_.empty())
        return std::nullopt;
    Message message = inbox_.front();
    inbox_.pop_front();
    Take(message);
    return message;
}

void TestPlayer::Poll() {
    io_->context.restart();
    io_->context.poll();
    while (!inbox_.empty()) {
        Take(inbox_.front());
        inbox_.pop_front();
    }
}

bool TestPlayer::Join(const std::string& town, const std::string& key, const std::string& name,
                      double seconds) {
    if (!SendBytes(EncodeJoin({kProtocolVersion, town, key, name, clientId})))
        return false;
    // Counts earlier refusals so that only a new one ends the wait. Counting after the send misses
    // none, since a send only queues messages and refusals_ grows in Take.
    const size_t refused = refusals_.size();
    return WaitFor([&] { return joined_ || refusals_.size() > refused || closed_; }, seconds) &&
           joined_;
}

bool TestPlayer::SendPosition(const PlayerPose& pose) {
    return SendBytes(EncodePosition({pose}));
}
