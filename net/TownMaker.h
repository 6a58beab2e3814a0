// TownMaker: a new town asked of a town server ("Build together"), with no
// socket: the levels the player has are sent, and the server answers with
// the town's id and keys, or why not. The caller moves it (a connection
// opened, a message received, the connection closed) and carries out what
// it asks (open a server's address, send these bytes), as with TownClient;
// once made, the build address (carrying the watch key, for invites) is
// what the player joins by.
#pragma once

#include "net/JoinAddress.h"
#include "net/Protocol.h"

#include <string>
#include <vector>

enum class TownMakerState {
    Asking, // connecting to a server, or waiting for its answer
    Made,   // the town exists: BuildAddress() joins it
    Failed, // refused, or no server answered: Problem() says why
};

class TownMaker {
public:
    TownMaker(const std::vector<std::string>& servers, const TownCells& cells);

    // The server to open now, when TimeToOpen says so: the first, then the
    // next after one that closed before answering.
    const std::string& ServerToOpen() const;
    bool TimeToOpen();

    void Opened();
    void Received(const std::string& bytes);
    void Closed(const std::string& reason);

    std::vector<std::string> TakeOutgoing();

    TownMakerState State() const { return state_; }
    const std::string& Problem() const { return problem_; }
    // The new town's addresses: to build (with the watch key) and to watch.
    const JoinAddress& Made() const { return made_; }
    std::string BuildAddress() const;
    std::string WatchAddress() const;

private:
    void Fail(const std::string& problem);

    std::vector<std::string> servers_;
    TownCells cells_;
    size_t server_ = 0;
    bool toOpen_ = true;
    TownMakerState state_ = TownMakerState::Asking;
    std::string problem_;
    std::string lastClose_;
    JoinAddress made_;
    std::vector<std::string> outgoing_;
};
