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
#include <random>
#include <set>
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

// An allowance of a player's edits or positions, or of the server's new
// towns: perSecond, up to burst at once, and always one at once at least, so
// that a rate under one a second still allows something.
class Allowance {
public:
    Allowance(double perSecond, double burst);
    bool Take();

private:
    double perSecond_, burst_, tokens_;
    std::chrono::steady_clock::time_point last_;
};

// A player as the others in the town see them: on this server, or on
// another one of the town's (heard over NATS, forgotten when its server has
// said nothing of it for a while).
struct Presence {
    uint32_t number = 0; // 0 until admitted to a town
    std::string name;    // as the town shows it: no two alike on this server
    uint32_t colour = 0;
    PlayerPose pose;
    bool posed = false; // a pose has come; the others see the player from then on
    std::chrono::steady_clock::time_point heard;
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
    // The town's players on other servers, by number, and their word.
    std::map<uint32_t, Presence> away;
    std::shared_ptr<PresenceSubscription> presence;
    // Of every player here and away: the numbers, the names (lower-case) and
    // the colours in use, so that a join costs the same in a town of
    // thousands; and the last number a name was given after a clash.
    std::set<uint32_t> numbers;
    std::set<std::string> names;
    std::map<uint32_t, int> colours;
    std::map<std::string, size_t> lastSuffix;
};

struct TownServer::Impl : std::enable_shared_from_this<TownServer::Impl> {
    Impl(boost::asio::io_context& io, TownStore& store, const ServerOptions& options);

    boost::asio::io_context& io;
    TownStore& store;
    ServerOptions options;
    boost::asio::ip::tcp::acceptor acceptor;
    boost::asio::steady_timer statsTimer;
    boost::asio::thread_pool storeThreads;
    // Whereabouts go to NATS from a thread of their own, in order, so that
    // neither a busy store nor a full NATS buffer ever holds the network.
    boost::asio::thread_pool relayThread{1};
    boost::asio::steady_timer presenceTimer;
    uint64_t serverId = 0; // tells this server's whereabouts from the others'
    std::mt19937 random;
    std::map<std::string, std::shared_ptr<Town>> towns;
    std::vector<std::weak_ptr<PlayerSession>> sessions;
    Allowance newTowns; // new towns players ask for, all of them together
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
    // TownPresence.cpp: who is where in a town, on this server and the others.
    void Present(const std::shared_ptr<Town>& town, PlayerSession& session);
    void Moved(PlayerSession& session, const PlayerPose& pose);
    void Gone(const std::shared_ptr<Town>& town, const Presence& presence);
    void OnPresence(const std::shared_ptr<Town>& town, const std::string& bytes);
    void KeepPresence();
    void Relay(const std::string& town, const std::string& message);
    void Enter(Town& town, Presence& presence, const std::string& wanted, bool chooseColour);
    void Exit(Town& town, const Presence& presence);
};
