// ServerState: what the town server's network thread holds, shared by its
// parts: the connections (PlayerSession), the towns and their players
// (TownPlayers.cpp), the listening and the counters (TownServer.cpp). Only
// the network thread touches it; the store's threads hand their answers back
// to it.
#pragma once

#include "server/ServerOptions.h"
#include "server/TownServer.h"
#include "server/TownStore.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class PlayerSession;

// A message's bytes, sent to many players without a copy each.
using Bytes = std::shared_ptr<const std::string>;
Bytes Shared(std::string bytes);

void Log(const std::string& line);

// What was refused or cut off, by name, and logged when it changes.
struct Counters {
    std::map<std::string, uint64_t> counts;
    bool changed = false;
    void Count(const std::string& what);
    std::string Line() const;
};

// An allowance of edits (a player's) or of new towns (the server's):
// perSecond, up to twice that at once and at least one, so that a rate under
// one every two seconds still allows something.
class EditAllowance {
public:
    explicit EditAllowance(double perSecond);
    bool Take();

private:
    double perSecond_, burst_, tokens_;
    std::chrono::steady_clock::time_point last_;
};

// A town as this server holds it: loaded from the store, then kept up to
// date by its subscription, with the players on this server in it.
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
    std::vector<std::pair<std::shared_ptr<PlayerSession>, JoinMessage>> waiting;
    std::vector<std::shared_ptr<PlayerSession>> players;
    std::shared_ptr<EditSubscription> subscription;
};

struct TownServer::Impl : std::enable_shared_from_this<TownServer::Impl> {
    Impl(boost::asio::io_context& io, TownStore& store, const ServerOptions& options);

    boost::asio::io_context& io;
    TownStore& store;
    ServerOptions options;
    boost::asio::ip::tcp::acceptor acceptor;
    boost::asio::steady_timer statsTimer;
    boost::asio::thread_pool storeThreads;
    std::map<std::string, std::shared_ptr<Town>> towns;
    std::vector<std::weak_ptr<PlayerSession>> sessions;
    EditAllowance newTowns; // new towns players ask for, all of them together
    Counters counters;
    int connections = 0;
    bool stopped = false;

    // TownServer.cpp: the connections taken, the counters logged.
    void Accept();
    void LogStats();
    // TownPlayers.cpp: a join, the town loaded for it, its edits, a leave.
    void Join(const std::shared_ptr<PlayerSession>& session, const JoinMessage& join);
    void LoadTown(const std::shared_ptr<Town>& town);
    void TownLoaded(const std::shared_ptr<Town>& town, StoreAnswer answer);
    void OnStoredEdit(const std::shared_ptr<Town>& town, uint64_t sequence,
                      const std::optional<CellEdit>& edit);
    void Admit(const std::shared_ptr<Town>& town, const std::shared_ptr<PlayerSession>& session,
               const JoinMessage& join);
    void Leave(PlayerSession* session, const std::string& townId);
    void DropTown(const std::shared_ptr<Town>& town);
};
