// ServerOptions: the command line of tolvara-server.
#include "server/ServerOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Succeeds only if the whole text is one number within low to high, both ends included. value may
// be written even when the result is false, so callers read into a local and copy it on success.
bool ReadNumber(const std::string& text, double low, double high, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so a value left by an earlier call would
    // fail a good number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The test on end refuses trailing text such as "20x", errno refuses "1e999", and "nan" fails
    // both comparisons.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// HOST:PORT, [IPv6]:PORT or a port alone.
bool ReadListen(const std::string& text, ServerOptions& options) {
    std::string host = options.listenHost, port = text;
    // The last colon is the one sought, since an IPv6 host has colons of its own: "[::1]:7480"
    // splits into "[::1]" and "7480".
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // The host is kept without its brackets; ServerMain puts them back around a host with a
        // colon when it prints an address.
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    double number = 0;
    // An empty host, as in ":7480", is refused. Both parts are checked before either is stored, so
    // a bad value leaves the options untouched.
    if (host.empty() || !ReadNumber(port, 0, 65535, number))
        return false;
    options.listenHost = host;
    options.listenPort = static_cast<uint16_t>(number);
    return true;
}

// The options that take a number, with its range.
struct NumberOption {
    const char* name;
    double low, high;
    // Called only with a number already inside the range. Each range must therefore fit the type
    // its setter casts to; the cast drops any fraction, so 2.9 replicas become 2.
    void (*set)(ServerOptions&, double);
};
const NumberOption kNumberOptions[] = {
    {"--replicas", 1, 5, [](ServerOptions& o, double n) { o.replicas = int(n); }},
    {"--edits-per-second", 0.1, 100000, [](ServerOptions& o, double n) { o.editsPerSecond = n; }},
    {"--players-per-town", 1, 100000,
     [](ServerOptions& o, double n) { o.playersPerTown = int(n); }},
    {"--max-connections", 1, 1000000,
     [](ServerOptions& o, double n) { o.maxConnections = int(n); }},
    {"--join-timeout", 0.1, 3600, [](ServerOptions& o, double n) { o.joinSeconds = n; }},
    {"--send-queue", 1, 1000000, [](ServerOptions& o, double n) { o.sendQueue = size_t(n); }},
    {"--send-timeout", 0.1, 3600, [](ServerOptions& o, double n) { o.sendSeconds = n; }},
    {"--socket-send-buffer", 0, 64 << 20,
     [](ServerOptions& o, double n) { o.socketSendBuffer = int(n); }},
    {"--snapshot-every", 1, 1e9, [](ServerOptions& o, double n) { o.snapshotEvery = int(n); }},
    {"--stats-every", 0.1, 86400, [](ServerOptions& o, double n) { o.statsSeconds = n; }},
    {"--store-threads", 1, 64, [](ServerOptions& o, double n) { o.storeThreads = int(n); }},
    {"--towns-per-connection", 1, 1000,
     [](ServerOptions& o, double n) { o.townsPerConnection = int(n); }},
    {"--towns-per-second", 0.001, 1000, [](ServerOptions& o, double n) { o.townsPerSecond = n; }},
};

// Gives null for a name that takes no number. The pointer is into the static table, so it stays
// valid.
const NumberOption* FindNumberOption(const std::string& name) {
    for (const NumberOption& option : kNumberOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace

// Arguments are applied to line as they are read, so after a false result it may be partly filled.
// An option given twice keeps its last value, except that origins add up.
bool ParseServerCommandLine(int argc, char** argv, ServerCommandLine& line, std::string& error) {
    ServerOptions& o = line.options;
    int at = 1;
    // The command counts only as the first argument; later on, the same word is taken as a plain
    // argument.
    if (at < argc && std::string(argv[at]) == "create-town") {
        line.command = ServerCommand::CreateTown;
        ++at;
    }
    for (; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--help" || arg == "-h") {
            line.command = ServerCommand::Help;
            // Returns at once, so later arguments go unread and create-town's file count is not
            // checked. A mistake before this one has already failed.
            return true;
        }
        if (arg == "--version") {
            line.command = ServerCommand::Version;
            return true;
        }
        if (arg == "--allow-create") {
            o.allowCreate = true;
            continue;
        }
        // True for whatever does not begin with two dashes, "-x" included. Such an argument is a
        // level file under create-town and an error otherwise.
        if (arg.rfind("--", 0) != 0) {
            if (line.command != ServerCommand::CreateTown) {
                error = "unknown argument '" + arg + "'";
                return false;
            }
            line.levelFiles.push_back(arg);
            continue;
        }
        // The first equals sign divides name from value, so a URL or origin may contain more of
        // them. Without one, substr takes the whole argument as the name.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const NumberOption* number = FindNumberOption(name);
        // Checked before a value is sought, so a mistyped option is reported as unknown and not as
        // lacking a value. "--allow-create=1" ends here too, as that option matches only when
        // bare.
        if (number == nullptr && name != "--listen" && name != "--nats" && name != "--origin") {
            error = "unknown option " + name;
            return false;
        }
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (at + 1 < argc)
            value = argv[++at];
        else {
            error = "option " + name + " needs a value";
            return false;
        }
        bool ok = true;
        if (number != nullptr) {
            double n = 0;
            ok = ReadNumber(value, number->low, number->high, n);
            if (ok)
                number->set(o, n);
        } else if (name == "--listen") {
            ok = ReadListen(value, o);
        } else if (name == "--nats") {
            ok = !value.empty();
            o.natsUrl = value;
        } else {
            // Only --origin can reach this branch, because other names were refused above. A new
            // text option needs both its name in that test and a branch before this one.
            ok = !value.empty();
            o.origins.push_back(value);
        }
        if (!ok) {
            error = "option " + name + ": '" + value + "' is out of range (see --help)";
            return false;
        }
    }
    // Checked after the loop, since options and files may come in any order. The first file given
    // becomes level one and the second level two.
    if (line.command == ServerCommand::CreateTown && line.levelFiles.size() != 2) {
        error = "create-town takes two level files: Level.dat and Level2.dat";
        return false;
    }
    return true;
}

// The defaults in brackets are typed by hand and repeat those in ServerOptions, so a changed
// default must be changed in both places. A new row in the number table needs its line here too.
std::string ServerHelp() {
    return "Usage: tolvara-server [OPTION]...\n"
           "       tolvara-server create-town [--nats URL] [--listen HOST:PORT] LEVEL.DAT LEVEL2.DAT\n"
           "\n"
           "The town server of Tolvara: players build one town together through it.\n"
           "Every town is kept in NATS JetStream; the server keeps nothing of its own,\n"
           "so several may serve the same towns side by side.\n"
           "\n"
           "create-town stores a new town made of two level files and prints its id,\n"
           "its build key and its watch key, and the addresses players join it by\n"
           "(tolvara --join) on a server at the --listen address.\n"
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
           "  --send-queue N           messages waiting for a player before it is cut\n"
           "                           off as a slow reader (4096)\n"
           "  --send-timeout SECONDS   a player whose oldest waiting message has waited\n"
           "                           this long is cut off as a slow reader too (5)\n"
           "  --socket-send-buffer BYTES  the system's send buffer of a player's socket,\n"
           "                           which bounds what waits there too (65536; 0: the\n"
           "                           system's own, which grows)\n"
           "  --snapshot-every N       edits between the snapshots this server stores (1000)\n"
           "  --stats-every SECONDS    how often changed counters are logged (60)\n"
           "  --store-threads N        threads waiting on JetStream (4)\n"
           "  --allow-create           players may make new towns from the game (\"Build\n"
           "                           together\"); off unless given\n"
           "  --towns-per-connection N new towns one connection may make (2)\n"
           "  --towns-per-second N     new towns this server makes a second, twice that in\n"
           "                           a burst (1)\n"
           "  --help                   this help\n"
           "  --version                the version\n";
}
