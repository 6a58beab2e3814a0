// TestPlayer: a player of the town server for the tests and the benchmark,
// on Boost.Beast: connects, joins, edits, and keeps a copy of the town from
// the server's town and edit messages, in the server's order. Every wait has
// a time limit; the client's reads are always pending, so a wait that times
// out leaves the connection as it was.
#pragma once

#include "net/Protocol.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TestPlayer {
public:
    // A client of its own, or one that runs on a sibling's network context,
    // so that thousands of players take one socket each and no more.
    explicit TestPlayer(const TestPlayer* sibling = nullptr);
    ~TestPlayer();

    // The TCP connection and the WebSocket upgrade, with an Origin header
    // when origin is not empty. False when either fails or takes too long.
    bool Connect(uint16_t port, const std::string& origin = "", double seconds = 5);
    // The socket's receive buffer, set before Connect (0: the system's, which grows).
    void SetReceiveBuffer(int bytes) { receiveBuffer_ = bytes; }
    // The HTTP status of a refused upgrade (403 for an origin), 0 otherwise.
    int refusedStatus() const { return refusedStatus_; }

    bool SendBytes(const std::string& bytes, bool binary = true, double seconds = 5);
    bool SendEdit(uint32_t editId, const CellEdit& edit);

    // The next message, or nothing when none came in time or the connection
    // is closed. A town or others' edit updates the client's copy first.
    std::optional<Message> Next(double seconds);
    // Waits until the predicate holds on the client's state; false on time out.
    template <typename Holds> bool WaitFor(Holds holds, double seconds) {
        const auto end = Deadline(seconds);
        while (!holds()) {
            const double left = std::chrono::duration<double>(end - Now()).count();
            if (left <= 0 || !Next(left))
                return holds();
        }
        return true;
    }

    // Takes whatever has arrived, without waiting.
    void Poll();

    // Joins under clientId (a new one of its own unless set); true once the
    // town came, false on a refusal, a close or time out.
    bool Join(const std::string& town, const std::string& key, const std::string& name,
              double seconds = 10);

    // Reads nothing more: what the server sends waits in the sockets (a
    // player whose machine stalls).
    void StopReading() { stopReading_ = true; }

    std::string clientId = NewClientId();

    bool closed() const { return closed_; }
    bool joined() const { return joined_; }
    bool mayEdit() const { return mayEdit_; }
    const TownCells& cells() const { return cells_; }
    uint64_t sequence() const { return sequence_; }
    // Acknowledged edits by id, with their sequence; refusals in order.
    const std::map<uint32_t, uint64_t>& acks() const { return acks_; }
    const std::vector<RefusalMessage>& refusals() const { return refusals_; }
    // The others in the town as the server last told of them, by number;
    // every Player message that came, and the numbers that left, in order.
    const std::map<uint32_t, PlayerMessage>& others() const { return others_; }
    size_t playerMessages() const { return playerMessages_; }
    const std::vector<uint32_t>& lefts() const { return lefts_; }
    bool SendPosition(const PlayerPose& pose);
    // When each others' edit arrived, by sequence (for the benchmark).
    std::map<uint64_t, std::chrono::steady_clock::time_point> arrivals;
    bool keepArrivals = false;

    static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
    static std::chrono::steady_clock::time_point Deadline(double seconds);

private:
    struct Io;
    void ReadNext();
    void Take(const Message& message);
    std::unique_ptr<Io> io_;
    std::deque<Message> inbox_;
    bool closed_ = false, joined_ = false, mayEdit_ = false, stopReading_ = false;
    int refusedStatus_ = 0;
    int receiveBuffer_ = 0;
    TownCells cells_;
    uint64_t sequence_ = 0;
    std::map<uint32_t, uint64_t> acks_;
    std::vector<RefusalMessage> refusals_;
    std::map<uint32_t, PlayerMessage> others_;
    size_t playerMessages_ = 0;
    std::vector<uint32_t> lefts_;
};
