// The town server with real servers: nats-server with JetStream and
// tolvara-server processes on free loopback ports, players on WebSocket.
// Players see each other's edits and end with the same bytes; edits of one
// cell end as the stream ordered them; nothing acknowledged is lost when a
// server is killed; every hostile message is refused or closed while the
// server goes on serving the others.
#include "tests/server/TownServerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

constexpr char kLevelOneLetters[] = {'R', 'B', 'I', 'P'};

TEST_F(TownServerTest, TwoPlayersOnTwoServersSeeEachOthersEditsAndEndWithTheSameBytes) {
    TownServerProcess& a = AddServer();
    TownServerProcess& b = AddServer();
    auto ada = Player(a.port(), "Ada");
    auto bo = Player(b.port(), "Bo");
    ASSERT_TRUE(ada->mayEdit());
    ASSERT_TRUE(ada->cells() == bo->cells());
    const char before = ada->cells().one.At(7, 8);
    const char placed = before == 'B' ? 'R' : 'B';

    ASSERT_TRUE(ada->SendEdit(1, {LevelFileId::One, 7, 8, placed}));
    ASSERT_TRUE(bo->SendEdit(1, {LevelFileId::Two, 9, 10, 'Z'}));
    for (TestPlayer* player : {ada.get(), bo.get()}) {
        EXPECT_TRUE(player->WaitFor(
            [&] {
                return player->cells().one.At(7, 8) == placed &&
                       player->cells().two.At(9, 10) == 'Z' && player->acks().size() <= 1;
            },
            10));
    }
    EXPECT_TRUE(ada->WaitFor([&] { return ada->acks().count(1) == 1; }, 10));
    EXPECT_TRUE(bo->WaitFor([&] { return bo->acks().count(1) == 1; }, 10));
    EXPECT_EQ(ada->sequence(), bo->sequence());
    EXPECT_EQ(TownLevelText(ada->cells().one), TownLevelText(bo->cells().one));
    EXPECT_EQ(TownLevelText(ada->cells().two), TownLevelText(bo->cells().two));
    // A player who comes later gets the same town from the store.
    auto later = Player(b.port(), "Cy");
    EXPECT_TRUE(later->cells() == ada->cells());
    EXPECT_EQ(later->sequence(), ada->sequence());
}

TEST_F(TownServerTest, EditsOfOneCellFromSeveralPlayersEndAsTheStreamOrderedThem) {
    TownServerProcess& a = AddServer({"--edits-per-second", "1000"});
    TownServerProcess& b = AddServer({"--edits-per-second", "1000"});
    std::vector<std::unique_ptr<TestPlayer>> players;
    for (int n = 0; n < 3; ++n)
        players.push_back(Player(n == 1 ? b.port() : a.port(), "p" + std::to_string(n)));
    constexpr int kEditsEach = 30;
    // Each player's edits, by id; the letter each one set.
    std::map<std::pair<int, uint32_t>, char> letters;
    for (uint32_t id = 1; id <= kEditsEach; ++id)
        for (int n = 0; n < 3; ++n) {
            const char letter = kLevelOneLetters[(id + static_cast<uint32_t>(n)) % 4];
            letters[{n, id}] = letter;
            ASSERT_TRUE(players[static_cast<size_t>(n)]->SendEdit(
                id, {LevelFileId::One, 12, 13, letter}));
        }
    uint64_t last = 0;
    char lastLetter = 0;
    for (int n = 0; n < 3; ++n) {
        TestPlayer& player = *players[static_cast<size_t>(n)];
        ASSERT_TRUE(player.WaitFor([&] { return player.acks().size() == kEditsEach; }, 20))
            << "player " << n << " has " << player.acks().size() << " acks";
        for (const auto& [id, sequence] : player.acks())
            if (sequence > last) {
                last = sequence;
                lastLetter = letters[{n, id}];
            }
    }
    for (auto& player : players) {
        ASSERT_TRUE(player->WaitFor([&] { return player->sequence() >= last; }, 20));
        EXPECT_EQ(player->cells().one.At(12, 13), lastLetter);
        EXPECT_EQ(TownLevelText(player->cells().one), TownLevelText(players[0]->cells().one));
    }
    auto later = Player(b.port(), "later");
    EXPECT_EQ(later->cells().one.At(12, 13), lastLetter);
}

// Edits to cells of their own, so that each acknowledged one must be there.
CellEdit DistinctEdit(uint32_t n) {
    return {LevelFileId::One, static_cast<uint8_t>(1 + n % kLevelColumns),
            static_cast<uint8_t>(1 + (n / kLevelColumns) % kLevelRows), kLevelOneLetters[n % 4]};
}

TEST_F(TownServerTest, NothingAcknowledgedIsLostWhenAServerIsKilledMidStream) {
    TownServerProcess& doomed = AddServer({"--edits-per-second", "2000"});
    TownServerProcess& other = AddServer({"--edits-per-second", "2000"});
    auto player = Player(doomed.port(), "steady");
    auto watcher = Player(other.port(), "watcher");
    constexpr uint32_t kEdits = 1200;
    uint32_t sent = 0;
    bool killed = false;
    const auto end = TestPlayer::Deadline(60);
    while (sent < kEdits && TestPlayer::Now() < end) {
        if (!player->SendEdit(sent + 1, DistinctEdit(sent)))
            break; // the server is gone
        ++sent;
        while (player->Next(0.0)) {
        }
        if (!killed && player->acks().size() >= 100) {
            doomed.Kill();
            killed = true;
        }
        if (sent % 50 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(killed) << "only " << player->acks().size() << " acks before the end";
    while (player->Next(0.2)) {
    }
    const auto acked = player->acks();
    ASSERT_GE(acked.size(), 100u);

    // The player comes back through the other server: every edit it saw
    // acknowledged is in the town.
    auto back = Player(other.port(), "steady");
    for (const auto& [id, sequence] : acked) {
        const CellEdit edit = DistinctEdit(id - 1);
        EXPECT_EQ(back->cells().one.At(edit.column, edit.row), edit.letter)
            << "edit " << id << " acknowledged at " << sequence << " is lost";
    }
    // The watcher on the other server followed the same stream.
    ASSERT_TRUE(watcher->WaitFor([&] { return watcher->sequence() >= back->sequence(); }, 20));
    EXPECT_TRUE(watcher->cells() == back->cells());
}

// Three NATS nodes, the stream on all three; two town servers. One node is
// killed in the middle of a stream of edits: every edit acknowledged before,
// during or after is in the town, and the servers go on.
TEST(TownServerClusterTest, NothingAcknowledgedIsLostWhenANatsNodeIsKilled) {
    if (FindProgram("nats-server").empty())
        GTEST_SKIP() << "no nats-server on PATH";
    ScratchFolder folder;
    NatsNode nodes[3];
    std::string urls;
    ASSERT_TRUE(StartNatsCluster(folder.path(), "n", nodes, urls));
    const NewTown town = CreateTownOnCluster(urls, TOLVARA_DATA_DIR);
    const auto end = TestPlayer::Deadline(60);
    ASSERT_FALSE(town.id.empty()) << "the cluster took no town";
    TownServerProcess a, b;
    ASSERT_TRUE(a.Start(folder.path(), nodes[0].url() + "," + nodes[1].url(),
                        {"--edits-per-second", "2000", "--replicas", "3"}));
    ASSERT_TRUE(b.Start(folder.path(), nodes[1].url() + "," + nodes[2].url(),
                        {"--edits-per-second", "2000", "--replicas", "3"}));
    TestPlayer player;
    ASSERT_TRUE(player.Connect(a.port()));
    ASSERT_TRUE(player.Join(town.id, town.buildKey, "steady"));
    constexpr uint32_t kEdits = 1200;
    bool killed = false;
    size_t ackedAtKill = 0;
    for (uint32_t sent = 0; sent < kEdits && TestPlayer::Now() < end + std::chrono::seconds(60);
         ++sent) {
        ASSERT_TRUE(player.SendEdit(sent + 1, DistinctEdit(sent)));
        while (player.Next(0.0)) {
        }
        if (!killed && player.acks().size() >= 100) {
            nodes[0].Kill(); // the node server a is on
            killed = true;
            ackedAtKill = player.acks().size();
        }
        if (sent % 20 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(killed);
    player.WaitFor([&] { return player.acks().size() + player.refusals().size() == kEdits; },
                   30);
    EXPECT_GT(player.acks().size(), ackedAtKill) << "server a stored nothing after the node died";
    // While the cluster elects new leaders a join may be refused as the
    // store not answering: the player tries again, as a player would.
    std::unique_ptr<TestPlayer> back;
    std::vector<RefusalReason> refused;
    const auto rejoin = TestPlayer::Deadline(30);
    while (!back && TestPlayer::Now() < rejoin) {
        auto client = std::make_unique<TestPlayer>();
        if (client->Connect(b.port()) && client->Join(town.id, town.buildKey, "steady")) {
            back = std::move(client);
            break;
        }
        for (const RefusalMessage& refusal : client->refusals())
            refused.push_back(refusal.reason);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(back) << "no join through server b";
    for (RefusalReason reason : refused)
        EXPECT_EQ(reason, RefusalReason::StoreFailed);
    for (const auto& [id, sequence] : player.acks()) {
        const CellEdit edit = DistinctEdit(id - 1);
        EXPECT_EQ(back->cells().one.At(edit.column, edit.row), edit.letter)
            << "edit " << id << " acknowledged at " << sequence << " is lost";
    }
    for (const RefusalMessage& refusal : player.refusals())
        EXPECT_EQ(refusal.reason, RefusalReason::StoreFailed);
}

// A player's edit is stored but its ack never reaches them (the connection
// is lost first); another player then edits the cell; the first comes back
// and sends the edit again, as a client does with every edit it has no ack
// for. The server knows it by the client's id and the edit's: it is not
// stored again, so the later edit stands, and the player gets its ack.
TEST_F(TownServerTest, AnEditSentAgainAfterItsAckWasLostNeverOverwritesALaterEdit) {
    TownServerProcess& server = AddServer();
    auto other = Player(server.port(), "other");
    const CellEdit first{LevelFileId::One, 9, 9, 'R'};
    std::string clientId;
    {
        TestPlayer lost;
        ASSERT_TRUE(lost.Connect(server.port()));
        ASSERT_TRUE(lost.Join(town_.id, town_.buildKey, "lost"));
        clientId = lost.clientId;
        ASSERT_TRUE(lost.SendEdit(1, first));
        // Stored once the other sees it; the lost player reads nothing more.
        ASSERT_TRUE(other->WaitFor([&] { return other->cells().one.At(9, 9) == 'R'; }, 10));
    }
    const uint64_t stored = other->sequence();
    ASSERT_TRUE(other->SendEdit(1, {LevelFileId::One, 9, 9, 'B'}));
    ASSERT_TRUE(other->WaitFor([&] { return other->acks().count(1) == 1; }, 10));
    const uint64_t later = other->acks().at(1);
    ASSERT_TRUE(other->WaitFor([&] { return other->sequence() >= later; }, 10));

    TestPlayer back;
    back.clientId = clientId;
    ASSERT_TRUE(back.Connect(server.port()));
    ASSERT_TRUE(back.Join(town_.id, town_.buildKey, "lost"));
    ASSERT_TRUE(back.SendEdit(1, first));
    ASSERT_TRUE(back.WaitFor([&] { return back.acks().count(1) == 1; }, 10)) << server.log();
    EXPECT_EQ(back.acks().at(1), stored);
    // A second store would reach both players as an edit after the later one.
    EXPECT_FALSE(other->WaitFor([&] { return other->sequence() > later; }, 1));
    EXPECT_EQ(other->cells().one.At(9, 9), 'B');
    EXPECT_EQ(back.cells().one.At(9, 9), 'B');
    EXPECT_EQ(Player(server.port(), "late")->cells().one.At(9, 9), 'B');

    // The same edit id from another client is another edit, and is stored.
    TestPlayer stranger;
    ASSERT_TRUE(stranger.Connect(server.port()));
    ASSERT_TRUE(stranger.Join(town_.id, town_.buildKey, "stranger"));
    ASSERT_TRUE(stranger.SendEdit(1, first));
    ASSERT_TRUE(stranger.WaitFor([&] { return stranger.acks().count(1) == 1; }, 10));
    EXPECT_GT(stranger.acks().at(1), later);
    EXPECT_TRUE(other->WaitFor([&] { return other->cells().one.At(9, 9) == 'R'; }, 10));
}

TEST_F(TownServerTest, ATownIsRebuiltFromItsLastSnapshotAndTheEditsAfterIt) {
    {
        TownServerProcess& first = AddServer({"--snapshot-every", "4"});
        auto player = Player(first.port());
        for (uint32_t n = 0; n < 10; ++n)
            ASSERT_TRUE(player->SendEdit(n + 1, DistinctEdit(n)));
        ASSERT_TRUE(player->WaitFor([&] { return player->acks().size() == 10; }, 10));
        ASSERT_TRUE(player->WaitFor([&] { return player->sequence() >= player->acks().at(10); }, 10));
        player.reset();
        first.Stop();
    }
    // A new server has nothing of the town but what the stream holds.
    TownServerProcess& second = AddServer();
    auto player = Player(second.port());
    for (uint32_t n = 0; n < 10; ++n) {
        const CellEdit edit = DistinctEdit(n);
        EXPECT_EQ(player->cells().one.At(edit.column, edit.row), edit.letter) << "edit " << n;
    }
}

TEST_F(TownServerTest, ATownEmptiedAndJoinedAgainIsLoadedAgain) {
    TownServerProcess& server = AddServer();
    for (uint8_t round = 1; round <= 3; ++round)
        ASSERT_TRUE(Serves(server.port(), round, round)) << "round " << int(round) << "\n"
                                                         << server.log();
    auto player = Player(server.port());
    for (uint8_t round = 1; round <= 3; ++round)
        EXPECT_EQ(player->cells().one.At(round, round), 'R');
}

// Hostile players: each case one connection, refused with its reason or
// closed; the server serves a good player after each.
TEST_F(TownServerTest, HostileMessagesAreRefusedAndTheServerServesTheOthers) {
    TownServerProcess& server = AddServer({"--origin", "https://tolvara.example"});
    struct Case {
        const char* what;
        std::string origin;
        bool join;       // joins with the build key first
        bool watch;      // joins with the watch key instead
        std::string bytes;
        bool binary;
        RefusalReason reason;
        bool closes;
    } cases[] = {
        {"a join of another version", "", false, false,
         EncodeJoin({kProtocolVersion + 1, town_.id, town_.buildKey, "x", "c1"}), true,
         RefusalReason::WrongVersion, true},
        {"a join of the first version, which named no client", "", false, false,
         EncodeJoin({1, town_.id, town_.buildKey, "x", ""}), true, RefusalReason::WrongVersion,
         true},
        {"a join that names no client", "", false, false,
         EncodeJoin({kProtocolVersion, town_.id, town_.buildKey, "x", ""}), true,
         RefusalReason::BadMessage, false},
        {"an unknown town", "", false, false,
         EncodeJoin({kProtocolVersion, std::string(32, 'a'), town_.buildKey, "x", "c1"}), true,
         RefusalReason::NoSuchTown, true},
        {"a wrong key", "", false, false,
         EncodeJoin({kProtocolVersion, town_.id, std::string(32, 'b'), "x", "c1"}), true,
         RefusalReason::NoSuchTown, true},
        {"an edit before a join", "", false, false, EncodeEdit({4, {LevelFileId::One, 1, 1, 'R'}}),
         true, RefusalReason::NotJoined, false},
        {"a watcher's edit", "", true, true, EncodeEdit({5, {LevelFileId::One, 1, 1, 'R'}}), true,
         RefusalReason::WatchOnly, false},
        {"a cell off the grid", "", true, false, EncodeEdit({6, {LevelFileId::One, 41, 1, 'R'}}),
         true, RefusalReason::OffGrid, false},
        {"a row 0", "", true, false, EncodeEdit({6, {LevelFileId::Two, 1, 0, 'T'}}), true,
         RefusalReason::OffGrid, false},
        {"a letter the file forbids", "", true, false,
         EncodeEdit({7, {LevelFileId::One, 2, 2, 'T'}}), true, RefusalReason::WrongLetter, false},
        {"binary garbage", "", false, false, std::string("\x00\xff\x13\x37garbage", 11), true,
         RefusalReason::BadMessage, false},
        {"a text message", "", true, false, "{\"edit\": 1}", false, RefusalReason::BadMessage,
         false},
        {"a server's message from a player", "", true, false, EncodeAck({1, 2}), true,
         RefusalReason::BadMessage, false},
        {"a second join", "", true, false,
         EncodeJoin({kProtocolVersion, town_.id, town_.buildKey, "x", "c1"}), true,
         RefusalReason::AlreadyJoined, false},
        {"a page of a listed origin", "https://tolvara.example", true, false,
         EncodeEdit({8, {LevelFileId::One, 0, 0, 'R'}}), true, RefusalReason::OffGrid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlayer client;
        ASSERT_TRUE(client.Connect(server.port(), c.origin));
        if (c.join) {
            ASSERT_TRUE(client.Join(town_.id, c.watch ? town_.watchKey : town_.buildKey, "h"));
        }
        const TownCells before = client.cells();
        ASSERT_TRUE(client.SendBytes(c.bytes, c.binary));
        ASSERT_TRUE(client.WaitFor([&] { return !client.refusals().empty(); }, 10));
        EXPECT_EQ(client.refusals().front().reason, c.reason);
        if (c.closes) {
            EXPECT_TRUE(client.WaitFor([&] { return client.closed(); }, 10));
        } else {
            EXPECT_FALSE(client.closed());
        }
        while (client.Next(0.1)) {
        }
        EXPECT_TRUE(client.cells() == before) << "a refused edit was applied";
        EXPECT_TRUE(Serves(server.port()));
    }

    // What never gets as far as a message.
    {
        SCOPED_TRACE("a page of another origin");
        TestPlayer client;
        EXPECT_FALSE(client.Connect(server.port(), "https://elsewhere.example"));
        EXPECT_EQ(client.refusedStatus(), 403);
    }
    {
        SCOPED_TRACE("a message over the bound");
        TestPlayer client;
        ASSERT_TRUE(client.Connect(server.port()));
        client.SendBytes(std::string(kMaxMessageBytes + 1, '\x03'));
        EXPECT_TRUE(client.WaitFor([&] { return client.closed(); }, 10));
    }
    {
        SCOPED_TRACE("garbage again and again");
        TestPlayer client;
        ASSERT_TRUE(client.Connect(server.port()));
        for (int n = 0; n < 20 && client.SendBytes("\xee"); ++n) {
        }
        EXPECT_TRUE(client.WaitFor([&] { return client.closed(); }, 10));
    }
    EXPECT_TRUE(Serves(server.port()));
    // Keys never reach the log; the counters do.
    ASSERT_TRUE(WaitForPort(server.port(), 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::string log = server.log();
    EXPECT_EQ(log.find(town_.buildKey), std::string::npos);
    EXPECT_EQ(log.find(town_.watchKey), std::string::npos);
    EXPECT_EQ(log.find(town_.id), std::string::npos);
    EXPECT_NE(log.find("refused: a watcher may not build 1"), std::string::npos) << log;
}

TEST_F(TownServerTest, APlayerPastTheTownsLimitIsRefusedUntilSomeoneLeaves) {
    TownServerProcess& server = AddServer({"--players-per-town", "2"});
    auto first = Player(server.port(), "one");
    auto second = Player(server.port(), "two");
    TestPlayer third;
    ASSERT_TRUE(third.Connect(server.port()));
    EXPECT_FALSE(third.Join(town_.id, town_.buildKey, "three"));
    ASSERT_EQ(third.refusals().size(), 1u);
    EXPECT_EQ(third.refusals()[0].reason, RefusalReason::TownFull);
    EXPECT_TRUE(third.WaitFor([&] { return third.closed(); }, 10));
    first.reset();
    // The server sees the first one go a moment later.
    bool joined = false;
    for (int attempt = 0; attempt < 50 && !joined; ++attempt) {
        TestPlayer fourth;
        joined = fourth.Connect(server.port()) && fourth.Join(town_.id, town_.buildKey, "four");
        if (!joined)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(joined);
}

TEST_F(TownServerTest, AFloodIsRefusedBeyondThePlayersRate) {
    TownServerProcess& server = AddServer({"--edits-per-second", "10"});
    auto flooder = Player(server.port(), "flood");
    constexpr uint32_t kFlood = 300;
    for (uint32_t n = 0; n < kFlood; ++n)
        ASSERT_TRUE(flooder->SendEdit(n + 1, DistinctEdit(n)));
    ASSERT_TRUE(flooder->WaitFor(
        [&] { return flooder->acks().size() + flooder->refusals().size() == kFlood; }, 30));
    // A burst of twice the rate, and what the rate gave while it was sent.
    EXPECT_GE(flooder->acks().size(), 20u);
    EXPECT_LT(flooder->acks().size(), 60u);
    for (const RefusalMessage& refusal : flooder->refusals())
        EXPECT_EQ(refusal.reason, RefusalReason::TooFast);
    EXPECT_FALSE(flooder->closed());
    EXPECT_TRUE(Serves(server.port(), 30, 30));
}

// The server's answer to a new town asked for: the town or a refusal.
std::optional<Message> NewTownAnswer(TestPlayer& client, const TownCells& cells) {
    if (!client.SendBytes(EncodeCreateTown({kProtocolVersion, cells})))
        return std::nullopt;
    while (auto message = client.Next(10))
        if (message->kind == MessageKind::TownCreated || message->kind == MessageKind::Refusal)
            return message;
    return std::nullopt;
}

TownCells SomeTown() {
    TownCells cells;
    cells.one = TownLevelCells(LevelCells{}, LevelFileKind::One);
    cells.two = TownLevelCells(LevelCells{}, LevelFileKind::Two);
    cells.one.Set(5, 6, 'R');
    cells.two.Set(7, 8, 'Z');
    return cells;
}

TEST_F(TownServerTest, APlayerMakesATownOnlyWhereTheServerAllowsItAndWithinItsLimits) {
    TownServerProcess& closed = AddServer();
    TestPlayer asker;
    ASSERT_TRUE(asker.Connect(closed.port()));
    auto answer = NewTownAnswer(asker, SomeTown());
    ASSERT_TRUE(answer && answer->kind == MessageKind::Refusal);
    EXPECT_EQ(answer->refusal.reason, RefusalReason::CreatingOff);
    // Refused, the connection still joins a town.
    EXPECT_TRUE(asker.Join(town_.id, town_.buildKey, "asker"));

    TownServerProcess& open = AddServer({"--allow-create", "--towns-per-connection", "2",
                                         "--towns-per-second", "1000"});
    TestPlayer maker;
    ASSERT_TRUE(maker.Connect(open.port()));
    answer = NewTownAnswer(maker, SomeTown());
    ASSERT_TRUE(answer && answer->kind == MessageKind::TownCreated);
    const TownCreatedMessage made = answer->created;
    EXPECT_EQ(made.town.size(), 32u);
    EXPECT_NE(made.buildKey, made.watchKey);
    answer = NewTownAnswer(maker, SomeTown());
    ASSERT_TRUE(answer && answer->kind == MessageKind::TownCreated);
    EXPECT_NE(answer->created.town, made.town);
    answer = NewTownAnswer(maker, SomeTown());
    ASSERT_TRUE(answer && answer->kind == MessageKind::Refusal);
    EXPECT_EQ(answer->refusal.reason, RefusalReason::TooManyTowns);

    // The maker joins with the build key, on the same connection; a friend
    // watches from another server; neither has anything of the old town.
    ASSERT_TRUE(maker.Join(made.town, made.buildKey, "maker"));
    EXPECT_TRUE(maker.mayEdit());
    EXPECT_TRUE(maker.cells() == SomeTown());
    answer = NewTownAnswer(maker, SomeTown());
    ASSERT_TRUE(answer && answer->kind == MessageKind::Refusal);
    EXPECT_EQ(answer->refusal.reason, RefusalReason::AlreadyJoined);
    TestPlayer watcher;
    ASSERT_TRUE(watcher.Connect(closed.port()));
    ASSERT_TRUE(watcher.Join(made.town, made.watchKey, "watcher"));
    EXPECT_FALSE(watcher.mayEdit());
    ASSERT_TRUE(maker.SendEdit(1, {LevelFileId::One, 5, 6, kOpenCell}));
    EXPECT_TRUE(watcher.WaitFor([&] { return watcher.cells().one.At(5, 6) == kOpenCell; }, 10));
    EXPECT_EQ(watcher.cells().two.At(7, 8), 'Z');
    for (const std::string& key : {made.buildKey, made.watchKey})
        EXPECT_EQ(open.log().find(key), std::string::npos) << "a key in the log";
}

TEST_F(TownServerTest, NewTownsPastTheServersRateAreRefusedWhateverTheConnection) {
    // Under one town a second, one town at once, not none.
    TownServerProcess& server = AddServer({"--allow-create", "--towns-per-second", "0.01"});
    TestPlayer first, second;
    ASSERT_TRUE(first.Connect(server.port()));
    ASSERT_TRUE(second.Connect(server.port()));
    auto answer = NewTownAnswer(first, SomeTown());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, MessageKind::TownCreated);
    answer = NewTownAnswer(second, SomeTown());
    ASSERT_TRUE(answer && answer->kind == MessageKind::Refusal);
    EXPECT_EQ(answer->refusal.reason, RefusalReason::TooManyTowns);
    EXPECT_TRUE(Serves(server.port()));
}

TEST_F(TownServerTest, APlayerWhoNeverReadsIsCutOffAndTheOthersAreServed) {
    TownServerProcess& server = AddServer({"--send-queue", "16", "--socket-send-buffer", "4096"});
    // A player whose socket takes little and who never reads: every refusal
    // of its off-grid edits waits for it, until the server cuts it off.
    TestPlayer slow;
    slow.SetReceiveBuffer(4096);
    ASSERT_TRUE(slow.Connect(server.port()));
    ASSERT_TRUE(slow.Join(town_.id, town_.buildKey, "slow"));
    auto other = Player(server.port(), "other");
    slow.StopReading();
    bool cut = false;
    const auto end = TestPlayer::Deadline(60);
    for (uint32_t n = 0; n < 200000 && TestPlayer::Now() < end; ++n)
        if (!slow.SendBytes(EncodeEdit({n, {LevelFileId::One, 0, 0, 'R'}}), true, 2)) {
            cut = true;
            break;
        }
    EXPECT_TRUE(cut) << "the server kept a player who never reads";
    ASSERT_TRUE(other->SendEdit(1, {LevelFileId::One, 20, 20, 'R'}));
    EXPECT_TRUE(other->WaitFor([&] { return other->acks().count(1) == 1; }, 10));
    EXPECT_TRUE(Serves(server.port()));
}

// Others' edits fill the queue of a player who never reads: the server cuts
// it off in the middle of sending an edit to the town, and every other player
// still receives every edit.
// A burst of the town's edits waits for a player who reads behind small
// buffers; the player drains it at their pace and is never taken for a
// slow reader.
TEST_F(TownServerTest, APlayerWhoReadsIsNeverCutOffByABurstOfTheTownsEdits) {
    TownServerProcess& server =
        AddServer({"--socket-send-buffer", "4096", "--edits-per-second", "100000"});
    auto editor = Player(server.port(), "editor");
    auto reader = std::make_unique<TestPlayer>();
    reader->SetReceiveBuffer(4096);
    ASSERT_TRUE(reader->Connect(server.port()));
    ASSERT_TRUE(reader->Join(town_.id, town_.buildKey, "reader"));
    constexpr uint32_t kEdits = 3000;
    for (uint32_t id = 1; id <= kEdits; ++id)
        ASSERT_TRUE(editor->SendEdit(id, {LevelFileId::One, uint8_t(1 + id % 40),
                                          uint8_t(1 + id / 40 % 40), kLevelOneLetters[id % 4]}));
    ASSERT_TRUE(editor->WaitFor([&] { return editor->acks().size() == kEdits; }, 60));
    const uint64_t last = editor->acks().at(kEdits);
    EXPECT_TRUE(reader->WaitFor([&] { return reader->sequence() >= last; }, 30))
        << "at " << reader->sequence() << " of " << last << (reader->closed() ? ", cut off" : "");
    EXPECT_FALSE(reader->closed());
    EXPECT_TRUE(reader->cells() == editor->cells());
}

TEST_F(TownServerTest, APlayerCutOffWhileAnEditGoesToTheTownLeavesTheOthersServed) {
    TownServerProcess& server = AddServer({"--send-queue", "512", "--socket-send-buffer", "4096",
                                           "--edits-per-second", "5000"});
    std::vector<std::unique_ptr<TestPlayer>> slow;
    for (int n = 0; n < 8; ++n) {
        slow.push_back(std::make_unique<TestPlayer>());
        slow.back()->SetReceiveBuffer(4096);
        ASSERT_TRUE(slow.back()->Connect(server.port()));
        ASSERT_TRUE(slow.back()->Join(town_.id, town_.buildKey, "slow"));
        slow.back()->StopReading();
    }
    auto editor = Player(server.port(), "editor");
    auto watcher = Player(server.port(), "watcher", false);
    constexpr uint32_t kEdits = 3000;
    for (uint32_t n = 0; n < kEdits; ++n) {
        ASSERT_TRUE(editor->SendEdit(n + 1, DistinctEdit(n)));
        editor->Poll();
        watcher->Poll();
        // The two who read keep up, a hundred edits at a time.
        if ((n + 1) % 100 == 0) {
            ASSERT_TRUE(editor->WaitFor([&] { return editor->acks().count(n + 1) == 1; }, 20));
            const uint64_t sequence = editor->acks().at(n + 1);
            ASSERT_TRUE(watcher->WaitFor([&] { return watcher->sequence() >= sequence; }, 20));
        }
    }
    ASSERT_TRUE(editor->WaitFor([&] { return editor->acks().size() == kEdits; }, 60))
        << editor->acks().size() << " acks";
    const uint64_t last = editor->acks().at(kEdits);
    EXPECT_TRUE(watcher->WaitFor([&] { return watcher->sequence() >= last; }, 30))
        << server.log();
    EXPECT_TRUE(watcher->cells() == editor->cells());
    EXPECT_FALSE(watcher->closed());
    // The counters' line names the players cut off within a second or so.
    bool counted = false;
    for (int wait = 0; wait < 30 && !counted; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        counted = server.log().find("slow reader cut off 8") != std::string::npos;
    }
    EXPECT_TRUE(counted) << server.log();
    EXPECT_TRUE(Serves(server.port()));
}

TEST_F(TownServerTest, AThousandConnectionsThatNeverJoinAreClosed) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &limit);
    TownServerProcess& server = AddServer({"--join-timeout", "2"});
    auto player = Player(server.port(), "steady");
    std::vector<int> idle;
    for (int n = 0; n < 1000; ++n) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                close(fd);
            break;
        }
        idle.push_back(fd);
    }
    ASSERT_EQ(idle.size(), 1000u);
    // The joined player goes on building meanwhile.
    ASSERT_TRUE(player->SendEdit(1, {LevelFileId::One, 21, 21, 'B'}));
    EXPECT_TRUE(player->WaitFor([&] { return player->acks().count(1) == 1; }, 10));
    // Every idle one is closed by the server within its join timeout and a margin.
    size_t closedCount = 0;
    const auto end = TestPlayer::Deadline(20);
    for (int fd : idle) {
        timeval wait{};
        const double left = std::chrono::duration<double>(end - TestPlayer::Now()).count();
        wait.tv_sec = left > 0 ? static_cast<time_t>(left) + 1 : 1;
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte;
        const ssize_t got = recv(fd, &byte, 1, 0);
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            ++closedCount;
        close(fd);
    }
    EXPECT_EQ(closedCount, idle.size());
    EXPECT_FALSE(player->closed());
    EXPECT_TRUE(Serves(server.port()));
}

} // namespace
