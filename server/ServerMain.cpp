// tolvara-server: the town server's main. Serves players until SIGINT or
// SIGTERM; `create-town` stores a new town and prints its id and keys.
#include "net/JoinAddress.h"
#include "server/ServerOptions.h"
#include "server/TownRecords.h"
#include "server/TownServer.h"
#include "server/TownStore.h"

#include "world/Levels.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <nats/nats.h>

#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// One level file's cells as the game reads them, held to the town's rules.
LevelCells ReadTownLevel(const std::string& path, LevelFileKind kind) {
    LevelCells cells;
    ReadLevelGrid(path, [&cells](int column, int row, char letter) {
        if (OnGrid(column, row))
            cells.Set(column, row, letter);
    });
    return TownLevelCells(cells, kind);
}

// A town of two level files: each cell as the game reads it, anything but a
// piece of that file an open cell.
int CreateTown(const ServerCommandLine& line) {
    TownCells cells;
    try {
        cells.one = ReadTownLevel(line.levelFiles[0], LevelFileKind::One);
        cells.two = ReadTownLevel(line.levelFiles[1], LevelFileKind::Two);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvara-server: %s\n", error.what());
        return 1;
    }
    const std::optional<NewTownRecord> town = MakeNewTown(cells);
    if (!town) {
        std::fprintf(stderr, "tolvara-server: the system gave no random bytes\n");
        return 1;
    }
    std::string error;
    const auto store = TownStore::Open(line.options.natsUrl, line.options.replicas, error);
    if (!store) {
        std::fprintf(stderr, "tolvara-server: %s\n", error.c_str());
        return 1;
    }
    if (!store->PublishSnapshot(town->id, town->snapshot)) {
        std::fprintf(stderr, "tolvara-server: the store did not take the new town\n");
        return 1;
    }
    std::printf("town: %s\nbuild key: %s\nwatch key: %s\n", town->id.c_str(),
                town->buildKey.c_str(), town->watchKey.c_str());
    // The invites of a server on the --listen address (the default one when
    // none is given): the build address carries the watch key too, so that
    // builders can invite watchers.
    const bool v6 = line.options.listenHost.find(':') != std::string::npos;
    const std::vector<std::string> servers = {
        "ws://" + std::string(v6 ? "[" : "") + line.options.listenHost + (v6 ? "]" : "") + ":" +
        std::to_string(line.options.listenPort) + "/"};
    std::printf("build address: %s\nwatch address: %s\n",
                JoinAddressText(servers, town->id, town->buildKey, town->watchKey).c_str(),
                JoinAddressText(servers, town->id, town->watchKey).c_str());
    return 0;
}

// As many open files as the system lets this process have: one a player.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Serve(const ServerOptions& options) {
    RaiseFileLimit();
    std::string error;
    const auto store = TownStore::Open(options.natsUrl, options.replicas, error);
    if (!store) {
        std::fprintf(stderr, "tolvara-server: %s\n", error.c_str());
        return 1;
    }
    boost::asio::io_context io(1);
    TownServer server(io, *store, options);
    if (!server.Listen(error)) {
        std::fprintf(stderr, "tolvara-server: %s\n", error.c_str());
        return 1;
    }
    const bool v6 = options.listenHost.find(':') != std::string::npos;
    std::printf("tolvara-server: players join at ws://%s%s%s:%u/\n", v6 ? "[" : "",
                options.listenHost.c_str(), v6 ? "]" : "", server.Port());
    std::fflush(stdout);
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
        server.Stop();
        io.stop();
    });
    io.run();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ServerCommandLine line;
    std::string error;
    if (!ParseServerCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "tolvara-server: %s\nTry 'tolvara-server --help'.\n", error.c_str());
        return 2;
    }
    switch (line.command) {
    case ServerCommand::Help: std::fputs(ServerHelp().c_str(), stdout); return 0;
    case ServerCommand::Version: std::printf("tolvara-server %s\n", TOLVARA_VERSION); return 0;
    case ServerCommand::CreateTown: break;
    case ServerCommand::Serve: break;
    }
    const int status =
        line.command == ServerCommand::CreateTown ? CreateTown(line) : Serve(line.options);
    // The NATS library's own threads and memory, once the store has closed.
    nats_Close();
    return status;
}
