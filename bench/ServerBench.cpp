// The town server's load figures, printed, not checked: a nats-server and
// tolvara-server started on free loopback ports, players on WebSocket from
// this process.
//
//   idle players one server holds joined at once, and its memory
//   edits a second stored and acknowledged through one server, and through
//   two servers on a three-node cluster
//   the time from one player's edit to the others' receiving it, p50 and
//   p99, with 100 players in a town
//
// tolvara_server_bench [IDLE_PLAYERS] (10000 when not given).
#include "tests/server/ServerProcesses.h"
#include "tests/server/TestPlayer.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The resident memory of a process, in MiB.
double ResidentMiB(int pid) {
    // The status file gives the figure in kB on a line such as "VmRSS:   20480 kB"; atof skips the
    // blanks and stops at the unit, and dividing by 1024 gives 20 MiB.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    // A process that has gone, or a status file without the line, counts as 0 rather than as an
    // error.
    return 0;
}

// Walks the cells in a fixed order, so that runs can be compared: n = 47 gives cell 8, 2 and the
// letter P. The first number runs through 1 to 40 before the second moves on, and the sequence
// repeats after 1600 edits. As 40 is a multiple of 4, a cell gets the same letter each time it
// comes round.
CellEdit EditNumber(uint32_t n) {
    static const char letters[] = {'R', 'B', 'I', 'P'};
    return {LevelFileId::One, static_cast<uint8_t>(1 + n % 40),
            static_cast<uint8_t>(1 + (n / 40) % 40), letters[n % 4]};
}

// Null when either connecting or joining fails; the half-made player is then destroyed here, and
// the callers go on with those they have.
std::unique_ptr<TestPlayer> Join(uint16_t port, const NewTown& town, const std::string& name,
                                 const TestPlayer* sibling = nullptr) {
    auto client = std::make_unique<TestPlayer>(sibling);
    if (!client->Connect(port, "", 10) || !client->Join(town.id, town.buildKey, name, 30))
        return nullptr;
    return client;
}

void IdlePlayers(const TownServerProcess& server, const NewTown& town, int count) {
    const double before = ResidentMiB(server.pid());
    // Holds the players until the function returns, so that they are all still joined when the
    // memory is read the second time.
    std::vector<std::unique_ptr<TestPlayer>> players;
    const auto start = Clock::now();
    for (int n = 0; n < count; ++n) {
        // The first player has no sibling; each later one is given the first.
        auto player = Join(server.port(), town, "idle", players.empty() ? nullptr : players[0].get());
        if (!player) {
            std::printf("idle players: joining stopped at %d\n", n);
            break;
        }
        players.push_back(std::move(player));
    }
    const double took = Seconds(Clock::now() - start);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double after = ResidentMiB(server.pid());
    // A growth of 100 MiB over 10000 players prints as 10.2 KiB a player; with nobody joined the
    // division is skipped.
    std::printf("idle players joined at once: %zu (in %.1f s); server memory %.0f MiB "
                "(%.0f MiB before, %.1f KiB a player)\n",
                players.size(), took, after, before,
                players.empty() ? 0.0 : (after - before) * 1024.0 / double(players.size()));
}

// Edits stored and acknowledged a second, by 20 players spread over the
// servers, each sending 500 edits without waiting.
void EditsASecond(const std::vector<const TownServerProcess*>& servers, const NewTown& town,
                  const char* what) {
    constexpr int kPlayers = 20;
    constexpr uint32_t kEach = 500;
    std::vector<std::unique_ptr<TestPlayer>> players;
    // Players go round the servers in turn, ten on each when there are two. One that can't join is
    // left out, and the number of answers waited for shrinks with it.
    for (int n = 0; n < kPlayers; ++n)
        if (auto player = Join(servers[size_t(n) % servers.size()]->port(), town, "builder"))
            players.push_back(std::move(player));
    // The joining stays outside the measured time. Each player numbers its own edits from 1, and
    // all send the same edit under the same number, so the servers get twenty edits of one cell
    // close together.
    const auto start = Clock::now();
    for (uint32_t id = 1; id <= kEach; ++id)
        for (auto& player : players)
            player->SendEdit(id, EditNumber(id));
    size_t acked = 0;
    const auto end = TestPlayer::Deadline(120);
    while (TestPlayer::Now() < end) {
        // Each player's lists keep growing, so the total is counted afresh on every pass instead
        // of being added to.
        acked = 0;
        for (auto& player : players) {
            player->Poll();
            acked += player->acks().size() + player->refusals().size();
        }
        // Refusals count as answers too, or one refused edit would hold the loop until the
        // deadline. When the deadline does come first, the rate is that of the answers so far over
        // the whole wait.
        if (acked >= players.size() * kEach)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double took = Seconds(Clock::now() - start);
    std::printf("edits a second through %s: %.0f (%zu players, %zu edits acknowledged "
                "or refused in %.2f s)\n",
                what, double(acked) / took, players.size(), acked, took);
}

void EditToOthers(const TownServerProcess& server, const NewTown& town) {
    constexpr int kPlayers = 100;
    constexpr uint32_t kEdits = 300;
    std::vector<std::unique_ptr<TestPlayer>> players;
    for (int n = 0; n < kPlayers; ++n)
        if (auto player = Join(server.port(), town, "p"))
            players.push_back(std::move(player));
    if (players.size() < 2)
        return;
    // Set before the reader threads start, as from then on they alone poll these players.
    for (auto& player : players)
        player->keepArrivals = true;
    // Readers: each thread polls its share of the other players.
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    constexpr size_t kThreads = 4;
    // Thread t takes players 1 + t, 5 + t, 9 + t and so on, so no player is polled by two threads,
    // and player 0, the editor, is left to the main thread.
    for (size_t t = 0; t < kThreads; ++t)
        readers.emplace_back([&, t] {
            while (!done)
                for (size_t n = 1 + t; n < players.size(); n += kThreads)
                    players[n]->Poll();
        });
    TestPlayer& editor = *players[0];
    // Indexed by edit id, which starts at 1; slot 0 stays unused.
    std::vector<Clock::time_point> sent(kEdits + 1);
    for (uint32_t id = 1; id <= kEdits; ++id) {
        sent[id] = Clock::now();
        editor.SendEdit(id, EditNumber(id + 7));
        // The gap is counted from the sending, and the editor is polled all through it, so its
        // acknowledgements are taken in meanwhile.
        const auto next = sent[id] + std::chrono::milliseconds(10);
        while (Clock::now() < next)
            editor.Poll();
    }
    editor.WaitFor([&] { return editor.acks().size() == kEdits; }, 30);
    // The editor's acknowledgement may come before the others have the edit, so the readers poll
    // on for a second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    done = true;
    // The readers must have ended before the arrivals are read below, since their polling fills
    // them.
    for (auto& reader : readers)
        reader.join();
    std::vector<double> latencies;
    // An acknowledgement ties the editor's id to the sequence under which the others record the
    // edit. An edit that didn't reach a player adds no figure, so the printed number of arrivals,
    // 29700 at full count, shows any loss.
    for (const auto& [id, sequence] : editor.acks())
        for (size_t n = 1; n < players.size(); ++n) {
            const auto arrival = players[n]->arrivals.find(sequence);
            if (arrival != players[n]->arrivals.end())
                latencies.push_back(Seconds(arrival->second - sent[id]) * 1000.0);
        }
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        // Of 1000 sorted values, p50 is the one at index 500 and p99 that at 990; the minimum
        // keeps a q of 1 inside the list.
        return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))];
    };
    std::printf("edit to the others, %zu players in a town, %u edits 10 ms apart: "
                "p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu arrivals)\n",
                players.size(), kEdits, at(0.5), at(0.99), latencies.back(), latencies.size());
}

// Two servers on a three-node cluster whose stream keeps three replicas.
void EditsOnACluster(const ScratchFolder& folder) {
    NatsNode nodes[3];
    std::string urls;
    if (!StartNatsCluster(folder.path(), "c", nodes, urls)) {
        std::printf("edits a second on a cluster: a NATS node did not start\n");
        return;
    }
    const NewTown town = CreateTownOnCluster(urls, TOLVARA_DATA_DIR);
    TownServerProcess a, b;
    const std::vector<std::string> options = {"--players-per-town", "1000", "--edits-per-second",
                                              "100000", "--replicas", "3"};
    // Each server is given a different node first and then the whole list. Without a town neither
    // server is started.
    if (town.id.empty() || !a.Start(folder.path(), nodes[0].url() + "," + urls, options) ||
        !b.Start(folder.path(), nodes[1].url() + "," + urls, options)) {
        std::printf("edits a second on a cluster: the cluster did not start\n");
        return;
    }
    EditsASecond({&a, &b}, town, "two servers on a three-node cluster (3 replicas)");
}

} // namespace

int main(int argc, char** argv) {
    const int idle = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes
    // Every player holds a socket in this process, so the soft limit on open files is raised to
    // the hard one. This comes before any server is started, because child processes inherit the
    // limit.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    if (FindProgram("nats-server").empty()) {
        std::fprintf(stderr, "server bench: no nats-server on PATH\n");
        return 1;
    }
    // Destroyed in reverse order: the server first, then the NATS node, and last the folder both
    // were started with.
    ScratchFolder folder;
    NatsNode nats;
    if (!nats.Start(folder.path())) {
        std::fprintf(stderr, "server bench: nats-server did not start\n");
        return 1;
    }
    const NewTown town = CreateTown(nats.url(), std::string(TOLVARA_DATA_DIR) + "/Level.dat",
                                    std::string(TOLVARA_DATA_DIR) + "/Level2.dat");
    TownServerProcess server;
    if (town.id.empty() ||
        !server.Start(folder.path(), nats.url(),
                      {"--players-per-town", "100000", "--max-connections", "100000",
                       "--join-timeout", "3600", "--edits-per-second", "100000"})) {
        std::fprintf(stderr, "server bench: tolvara-server did not start\n");
        return 1;
    }
    std::printf("tolvara-server on this machine (%u cores), one nats-server, loopback:\n",
                std::thread::hardware_concurrency());
    // The idle players are gone once this returns, so they don't weigh on the edit figures that
    // follow.
    IdlePlayers(server, town, idle);
    EditsASecond({&server}, town, "one server");
    EditToOthers(server, town);
    EditsOnACluster(folder);
    return 0;
}
