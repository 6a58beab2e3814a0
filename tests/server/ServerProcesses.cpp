// ServerProcesses: the tests' servers, started and stopped by PID.
#include "tests/server/ServerProcesses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TOLVARA_SERVER_PROGRAM
#error "TOLVARA_SERVER_PROGRAM names the tolvara-server to test"
#endif

namespace {

// The port and address go in network byte order. Port 0 lets the kernel choose a free one when the
// address is bound.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended, which
// also clears the zombie. The loop asks at least once, even with no time given.
bool Reaped(int pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

} // namespace

// Binds to port 0 and asks which port the kernel chose. The socket is closed before returning, so
// nothing listens there and nothing holds the number for the caller. Returns 0 when binding or
// asking fails.
uint16_t FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool WaitForPort(uint16_t port, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        // Each try takes a new socket, because one whose connect failed cannot portably be used
        // again.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(port);
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (up)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// The port a process names in its log after a marker, waiting at most
// seconds for it to be written; 0 when it was not.
static uint16_t PortInLog(const std::string& log, const std::string& marker, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        // The log is opened afresh and read from its start each round, since the process may not
        // have created it yet or may have written more. The first line with the marker wins.
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find(marker);
            // atoi stops at the first character that is no digit, so "8123/" after the marker
            // gives 8123.
            if (at != std::string::npos)
                return static_cast<uint16_t>(std::atoi(line.c_str() + at + marker.size()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

// True means only that the fork succeeded. A program that cannot be run ends its child with status
// 127, which the servers' Start methods notice when no port turns up in the log.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& log) {
    const int pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Output and errors go to one file, opened for appending, so an existing log grows instead
        // of being cut.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // The child reads its input from /dev/null, so it cannot wait on the terminal of the test
        // run.
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // execv needs a null pointer at the end of the list. It does not search PATH, so argv[0]
        // must be a path, as FindProgram returns.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process, which exit
        // would run and flush a second time.
        _exit(127);
    }
    pid_ = pid;
    return true;
}

void ChildProcess::Stop(double seconds) {
    // The check matters beyond a process that never started: kill with pid 0 would signal the
    // whole process group of the test.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // SIGTERM gives the process the chance to finish in order; SIGKILL follows only if it has not
    // ended within the given time.
    if (!Reaped(pid_, seconds)) {
        kill(pid_, SIGKILL);
        Reaped(pid_, 10);
    }
    // Forgetting the pid makes a second Stop or Kill do nothing, so a number the system has since
    // given to another process is not signalled.
    pid_ = 0;
}

void ChildProcess::Kill() {
    if (pid_ <= 0)
        return;
    // SIGKILL cannot be caught, so the process gets no chance to close its connections or tidy up
    // itself.
    kill(pid_, SIGKILL);
    Reaped(pid_, 10);
    pid_ = 0;
}

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the X's in place, so it
    // needs the string's own writable characters; if it fails, path_ stays empty.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvara-server-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // TOLVARA_KEEP_SCRATCH=1 keeps the servers' logs and data to look at.
    const char* keep = std::getenv("TOLVARA_KEEP_SCRATCH");
    // An empty path_ means no folder was made, so there is nothing to remove. The error code
    // overload keeps a failed removal from throwing out of the destructor.
    if (keep != nullptr && *keep == '1')
        std::fprintf(stderr, "kept %s\n", path_.c_str());
    else if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

// The folders are tried in PATH order and the first match wins, as in a shell. An empty result
// means not found, which the tests use to skip.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool NatsNode::Start(const std::string& folder, const std::string& name, uint16_t clusterPort,
                     const std::vector<uint16_t>& routes) {
    // NATS picks a free port itself and names it in its log: no other test
    // running at the same time can take it in between.
    const std::string store = folder + "/nats-" + name;
    const std::string log = store + ".log";
    std::filesystem::create_directories(store);
    std::vector<std::string> argv = {FindProgram("nats-server"), "-js", "-a", "127.0.0.1",
                                     "-p", "-1", "-sd", store, "-n", name};
    // A cluster port of 0 means a node that stands alone, and routes are then ignored.
    if (clusterPort != 0) {
        argv.insert(argv.end(), {"--cluster_name", "tolvara", "--cluster",
                                 "nats://127.0.0.1:" + std::to_string(clusterPort)});
        std::string list;
        for (uint16_t route : routes)
            list += (list.empty() ? "" : ",") + std::string("nats://127.0.0.1:") +
                    std::to_string(route);
        if (!list.empty())
            argv.insert(argv.end(), {"--routes", list});
    }
    if (!process_.Start(argv, log))
        return false;
    port_ = PortInLog(log, "Listening for client connections on 127.0.0.1:", 15);
    return port_ != 0 && WaitForPort(port_, 10);
}

bool StartNatsCluster(const std::string& folder, const std::string& prefix, NatsNode (&nodes)[3],
                      std::string& urls) {
    // All three cluster ports are chosen before any node starts, because each node is told the
    // others' ports: node 1 gets those of nodes 0 and 2.
    const std::vector<uint16_t> routes = {FreeLoopbackPort(), FreeLoopbackPort(),
                                          FreeLoopbackPort()};
    urls.clear();
    for (size_t n = 0; n < 3; ++n) {
        std::vector<uint16_t> others;
        for (size_t m = 0; m < 3; ++m)
            if (m != n)
                others.push_back(routes[m]);
        if (!nodes[n].Start(folder, prefix + std::to_string(n), routes[n], others))
            return false;
        // Each node's client port is known only once it has started, so the list grows as they
        // come up. After a failure it holds just the nodes before the failed one.
        urls += (urls.empty() ? "" : ",") + nodes[n].url();
    }
    return true;
}

NewTown CreateTownOnCluster(const std::string& urls, const std::string& dataDir) {
    NewTown town;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Nodes that accept clients may not yet have formed a cluster able to hold three replicas, so
    // a failed creation is tried again. The deadline is checked only between tries, and one try
    // may take 30 seconds, so the whole can last about 90.
    while (town.id.empty() && std::chrono::steady_clock::now() < end) {
        town = CreateTown(urls, dataDir + "/Level.dat", dataDir + "/Level2.dat", "--replicas 3");
        if (town.id.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return town;
}

bool TownServerProcess::Start(const std::string& folder, const std::string& natsUrl,
                              const std::vector<std::string>& extra) {
    // Port 0: the server takes a free one and names it.
    static int started = 0;
    // The count runs through the whole test binary, so two servers in one folder get separate
    // logs. In a shared one, PortInLog would find the earlier server's port first.
    log_ = folder + "/server-" + std::to_string(++started) + ".log";
    std::vector<std::string> argv = {TOLVARA_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--nats",
                                     natsUrl, "--stats-every", "0.5"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!process_.Start(argv, log_))
        return false;
    port_ = PortInLog(log_, "players join at ws://127.0.0.1:", 15);
    return port_ != 0 && WaitForPort(port_, 5);
}

std::string TownServerProcess::log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

NewTown CreateTown(const std::string& natsUrl, const std::string& levelOne,
                   const std::string& levelTwo, const std::string& extra) {
    // The extra options are left unquoted so that the shell splits "--replicas 3" into two words.
    // The time limit keeps a creation that hangs from blocking the test.
    const std::string command = std::string("timeout 30 ") + TOLVARA_SERVER_PROGRAM +
                                " create-town --nats " + natsUrl + " " + extra + " '" +
                                levelOne + "' '" + levelTwo + "' 2>/dev/null";
    NewTown town;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return town;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        auto after = [&](const char* label) {
            // rfind from position 0 matches only at the start of the line, so "town: ab12" gives
            // "ab12".
            return text.rfind(label, 0) == 0 ? text.substr(std::string(label).size()) : "";
        };
        if (text.rfind("town: ", 0) == 0)
            town.id = after("town: ");
        else if (text.rfind("build key: ", 0) == 0)
            town.buildKey = after("build key: ");
        else if (text.rfind("watch key: ", 0) == 0)
            town.watchKey = after("watch key: ");
    }
    // The exit status is not looked at; a failed creation shows as an empty town.id, which callers
    // check.
    pclose(out);
    return town;
}
