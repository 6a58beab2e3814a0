// ServerOptions: the command line of tolvara-server.
#include "server/ServerOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool ReadNumber(const std::string& text, double low, double high, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// HOST:PORT, [IPv6]:PORT or a port alone.
bool ReadListen(const std::string& text, ServerOptions& options) {
    std::string host = options.listenHost, port = text;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    double number = 0;
    if (host.empty() || !ReadNumber(port, 0, 65535, number))
        return false;
    options.listenHost = host;
    options.listenPort = static_cast<uint16_t>(number);
    return true;
}

} // namespace

bool ParseServerCommandLine(int argc, char** argv, ServerCommandLine& line, std::string& error) {
    ServerOptions& o = line.options;
    int at = 1;
    if (at < argc && std::string(argv[at]) == "create-town") {
        line.command = ServerCommand::CreateTown;
        ++at;
    }
    for (; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--help" || arg == "-h") {
            line.command = ServerCommand::Help;
            return true;
        }
        if (arg == "--version") {
            line.command = ServerCommand::Version;
            return true;
        }
        if (arg.rfind("--", 0) != 0) {
            if (line.command != ServerCommand::CreateTown) {
                error = "unknown argument '" + arg + "'";
                return false;
            }
            line.levelFiles.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (at + 1 < argc)
            value = argv[++at];
        else {
            error = "option " + name + " needs a value";
            return false;
        }
        double n = 0;
        bool ok = true;
        if (name == "--listen")
            ok = ReadListen(value, o);
        else if (name == "--nats")
            ok = !value.empty(), o.natsUrl = value;
        else if (name == "--origin")
            ok = !value.empty(), o.origins.push_back(value);
        else if (name == "--replicas")
            ok = ReadNumber(value, 1, 5, n), o.replicas = static_cast<int>(n);
        else if (name == "--edits-per-second")
            ok = ReadNumber(value, 0.1, 100000, n), o.editsPerSecond = n;
        else if (name == "--players-per-town")
            ok = ReadNumber(value, 1, 100000, n), o.playersPerTown = static_cast<int>(n);
        else if (name == "--max-connections")
            ok = ReadNumber(value, 1, 1000000, n), o.maxConnections = static_cast<int>(n);
        else if (name == "--join-timeout")
            ok = ReadNumber(value, 0.1, 3600, n), o.joinSeconds = n;
        else if (name == "--send-queue")
            ok = ReadNumber(value, 1, 1000000, n), o.sendQueue = static_cast<size_t>(n);
        else if (name == "--socket-send-buffer")
            ok = ReadNumber(value, 0, 64 << 20, n), o.socketSendBuffer = static_cast<int>(n);
        else if (name == "--snapshot-every")
            ok = ReadNumber(value, 1, 1e9, n), o.snapshotEvery = static_cast<int>(n);
        else if (name == "--stats-every")
            ok = ReadNumber(value, 0.1, 86400, n), o.statsSeconds = n;
        else if (name == "--store-threads")
            ok = ReadNumber(value, 1, 64, n), o.storeThreads = static_cast<int>(n);
        else {
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            error = "option " + name + ": '" + value + "' is out of range (see --help)";
            return false;
        }
    }
    if (line.command == ServerCommand::CreateTown && line.levelFiles.size() != 2) {
        error = "create-town takes two level files: Level.dat and Level2.dat";
        return false;
    }
    return true;
}

std::string ServerHelp() {
    return "Usage: tolvara-server [OPTION]...\n"
           "       tolvara-server create-town [--nats URL] LEVEL.DAT LEVEL2.DAT\n"
           "\n"
           "The town server of Tolvara: players build one town together through it.\n"
           "Every town is kept in NATS JetStream; the server keeps nothing of its own,\n"
           "so several may serve the same towns side by side.\n"
           "\n"
           "create-town stores a new town made of two level files and prints its id,\n"
           "its build key and its watch key.\n"
           "\n"
           "  --listen HOST:PORT       where players connect (127.0.0.1:7480)\n"
           "  --nats URL               the NATS server (nats://127.0.0.1:4222)\n"
           "  --origin ORIGIN          a page's origin allowed to connect, e.g.\n"
           "                           https://tolvara.example; again for more. A browser\n"
           "                           from any other is refused; programs that send no\n"
           "                           Origin are let in\n"
           "  --replicas N             the stream's copies, when this server makes it (1)\n"
           "  --edits-per-second N     a player's edits a second, twice that in a burst (20)\n"
           "  --players-per-town N     players of one town on this server (200)\n"
           "  --max-connections N      connections at once (20000)\n"
           "  --join-timeout SECONDS   a connection not joined by then is closed (10)\n"
           "  --send-queue N           messages waiting for a slow player before it is\n"
           "                           cut off (512)\n"
           "  --socket-send-buffer BYTES  the system's send buffer of a player's socket,\n"
           "                           which bounds what waits there too (65536; 0: the\n"
           "                           system's own, which grows)\n"
           "  --snapshot-every N       edits between the snapshots this server stores (1000)\n"
           "  --stats-every SECONDS    how often changed counters are logged (60)\n"
           "  --store-threads N        threads waiting on JetStream (4)\n"
           "  --help                   this help\n"
           "  --version                the version\n";
}
