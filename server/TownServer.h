// TownServer: the players' WebSocket connections and the towns they are in.
//
// Runs on one network thread (its io_context); JetStream's blocking calls go
// to a pool of store threads, and their answers come back to the network
// thread. A town is loaded from the store when its first player joins: its
// last snapshot, then its edits from the stream, in the stream's order, to
// every player of the town on this server, including the edit's author; the
// author's acknowledgement is sent only once JetStream has stored the edit.
// Nothing a player sends is acted on before it has passed every check;
// whatever fails one is refused and counted.
#pragma once

#include "server/ServerOptions.h"
#include "server/TownStore.h"

#include <boost/asio/io_context.hpp>

#include <map>
#include <memory>
#include <string>

class TownServer {
public:
    TownServer(boost::asio::io_context& io, TownStore& store, const ServerOptions& options);
    ~TownServer();

    // Starts listening; false and the reason when the address cannot be had.
    bool Listen(std::string& error);
    // The port listened on (the one the system chose for port 0).
    uint16_t Port() const;
    // Stops taking connections, closes every player's, logs the counters.
    void Stop();

    struct Impl; // the network thread's state, shared with its connections

private:
    std::shared_ptr<Impl> impl_;
};
