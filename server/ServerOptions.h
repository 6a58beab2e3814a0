// ServerOptions: tolvara-server's command line, its limits and their
// defaults, and the help that names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ServerOptions {
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 7480;
    std::string natsUrl = "nats://127.0.0.1:4222";
    std::vector<std::string> origins; // a browser's Origin must be one of these
    int replicas = 1;                 // the stream's, when this server makes it
    double editsPerSecond = 20;       // a player's steady rate; twice as many in a burst
    int playersPerTown = 200;         // on this server
    int maxConnections = 20000;
    double joinSeconds = 10;          // a connection that has not joined by then is closed
    size_t sendQueue = 4096;          // messages waiting for a player; past it the player is cut off
    double sendSeconds = 5;           // and when the oldest of them has waited this long
    int socketSendBuffer = 65536;     // the system's buffer of a player's socket, bytes (0: its own)
    int snapshotEvery = 1000;         // edits a server applies before it stores a snapshot
    double statsSeconds = 60;         // how often the counters are logged when they change
    int storeThreads = 4;             // JetStream's blocking calls run on these
    bool allowCreate = false;         // players may make new towns (CreateTown)
    int townsPerConnection = 2;       // new towns one connection may make
    double townsPerSecond = 1;        // new towns the server makes, twice as many in a burst
};

enum class ServerCommand { Serve, CreateTown, Help, Version };

struct ServerCommandLine {
    ServerCommand command = ServerCommand::Serve;
    ServerOptions options;
    std::vector<std::string> levelFiles; // create-town's Level.dat and Level2.dat
};

// The command line read, or false and a message that names what is wrong.
bool ParseServerCommandLine(int argc, char** argv, ServerCommandLine& line, std::string& error);

std::string ServerHelp();
