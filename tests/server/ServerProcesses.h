// ServerProcesses: nats-server and tolvara-server started by a test, on free
// loopback ports, in a private folder, each stopped by its PID.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A loopback port nobody listens on just now.
uint16_t FreeLoopbackPort();

// Whether something accepts connections on a loopback port, waiting at most
// seconds for it.
bool WaitForPort(uint16_t port, double seconds);

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }
    // Starts argv[0] with its output to log; false when it could not start.
    bool Start(const std::vector<std::string>& argv, const std::string& log);
    // SIGTERM, then SIGKILL when it has not ended within seconds.
    void Stop(double seconds = 5);
    void Kill(); // SIGKILL, and waits for it
    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }

private:
    int pid_ = 0;
};

// A private folder, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The path of a program on PATH, or empty.
std::string FindProgram(const std::string& name);

// A nats-server with JetStream, alone or as one node of a cluster.
class NatsNode {
public:
    bool Start(const std::string& folder, const std::string& name = "n0",
               uint16_t clusterPort = 0, const std::vector<uint16_t>& routes = {});
    void Kill() { process_.Kill(); }
    void Stop() { process_.Stop(); }
    std::string url() const { return "nats://127.0.0.1:" + std::to_string(port_); }
    uint16_t port() const { return port_; }

private:
    ChildProcess process_;
    uint16_t port_ = 0;
};

class TownServerProcess {
public:
    bool Start(const std::string& folder, const std::string& natsUrl,
               const std::vector<std::string>& extra = {});
    void Kill() { process_.Kill(); }
    void Stop() { process_.Stop(); }
    uint16_t port() const { return port_; }
    std::string log() const;
    int pid() const { return process_.pid(); }

private:
    ChildProcess process_;
    uint16_t port_ = 0;
    std::string log_;
};

struct NewTown {
    std::string id, buildKey, watchKey;
};

// A town made by tolvara-server create-town of the shipped levels; empty ids
// when it failed.
NewTown CreateTown(const std::string& natsUrl, const std::string& levelOne,
                   const std::string& levelTwo, const std::string& extra = "");

// Three NATS nodes routed to each other as one cluster, named PREFIX0 to
// PREFIX2; false when one did not start. Their client URLs, comma-separated,
// in urls.
bool StartNatsCluster(const std::string& folder, const std::string& prefix, NatsNode (&nodes)[3],
                      std::string& urls);

// A town made by create-town on a cluster that may still be electing its
// JetStream leader: tried for up to a minute, with three replicas.
NewTown CreateTownOnCluster(const std::string& urls, const std::string& dataDir);
