// PlayerSession: one player's connection to the town server: the WebSocket
// upgrade and its checks (the request's size, the page's Origin), the join's
// time limit, the reads and each message's checks, a player's allowance of
// edits, and the bounded queue of messages to send (a slow reader is cut
// off), and a new town asked for. Runs on the network thread; an edit or a
// new town is stored on a store thread, one player's one after another.
#pragma once

#include "server/ServerState.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What a session hands on to the towns' side, which answers through Send,
// Refuse and Joined: the join to admit, each pose once joined, and the
// session's end with the town it was in ("" for none). The listening gives
// them, so that a connection knows none of a town's rules.
struct SessionHandlers {
    std::function<void(const std::shared_ptr<PlayerSession>&, const JoinMessage&)> join;
    std::function<void(PlayerSession&, const PlayerPose&)> moved;
    std::function<void(PlayerSession*, const std::string& town)> leave;
};

class PlayerSession : public std::enable_shared_from_this<PlayerSession> {
public:
    PlayerSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<TownServer::Impl> server,
                  SessionHandlers handlers);
    ~PlayerSession();

    // The upgrade request is read, within the join's time limit.
    void Start();
    // Sends a message, or cuts the player off as a slow reader when too many
    // wait already or the oldest has waited too long. A player who reads
    // behind a burst of the town's messages is not one.
    void Send(const Bytes& bytes);
    // Refuses a message; the refusals that end the connection close it once sent.
    void Refuse(RefusalReason reason, uint32_t editId, bool thenClose);
    // Ends the connection at once; whatever waits to be sent is dropped.
    void Close();
    // Admitted to a town: its levels are sent, its edits may follow.
    void Joined(const std::string& town, bool mayEdit, const Bytes& townBytes);

    bool closed() const { return closed_; }
    const std::string& town() const { return town_; }
    // Who the player is to the others in the town, once admitted.
    Presence presence;

private:
    void OnRequest(boost::beast::error_code error);
    void Reject(boost::beast::http::status status);
    void Read();
    void OnRead(boost::beast::error_code error);
    void Bad();
    void OnJoin(const JoinMessage& join);
    void OnEdit(const EditMessage& message);
    void OnCreateTown(const CreateTownMessage& create);
    void OnPosition(const PlayerPose& pose);
    void WriteNext();
    void CloseGently();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    std::shared_ptr<TownServer::Impl> server_;
    SessionHandlers handlers_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
    boost::asio::steady_timer joinTimer_;
    struct Waiting {
        Bytes bytes;
        std::chrono::steady_clock::time_point since;
    };
    std::deque<Waiting> queue_;
    Allowance edits_;
    Allowance positions_;
    boost::asio::strand<boost::asio::thread_pool::executor_type> publishes_;
    std::string town_;
    std::string clientId_; // the join's: with an edit's id, the edit's name in the store
    bool joining_ = false, joined_ = false, mayEdit_ = false;
    bool closed_ = false, closeWhenSent_ = false;
    int badMessages_ = 0;
    int townsMade_ = 0;
};
