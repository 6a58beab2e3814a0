// Others in the town, with real servers: where a player stands reaches the
// town's other players on the same server and on another one, with a name
// nobody else has and a colour of their own; a player that leaves, or whose
// server dies, is gone from everyone's town; poses faster than ten a second
// are dropped and counted; nothing of it goes into the town's stream.
#include "tests/server/TownServerFixture.h"

#include <set>
#include <thread>

namespace {

// Whether the log says what within a few seconds (the counters come every
// half second).
bool LogSays(const TownServerProcess& server, const std::string& what) {
    for (int wait = 0; wait < 50; ++wait) {
        if (server.log().find(what) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The number of the other called name, or 0.
uint32_t NumberOf(const TestPlayer& client, const std::string& name) {
    for (const auto& [number, player] : client.others())
        if (player.name == name)
            return number;
    return 0;
}

TEST_F(TownServerTest, WhereAPlayerStandsReachesTheOthersOnEveryServerUntilTheyLeave) {
    TownServerProcess& a = AddServer();
    TownServerProcess& b = AddServer();
    auto ann = Player(a.port(), "Ann");
    auto bob = Player(a.port(), "Bob");
    auto cy = Player(b.port(), "Cy");
    const PlayerPose pose = PoseOf(-60.0f, 48.5f, 270.0f);
    // The other server's subscription may still be on its way: say it again
    // until Cy has heard, as a walking player would.
    for (int step = 0; step < 50 && NumberOf(*cy, "Ann") == 0; ++step) {
        ASSERT_TRUE(ann->SendPosition(PoseOf(-60.0f + 0.01f * float(step), 48.5f, 270.0f)));
        cy->WaitFor([&] { return NumberOf(*cy, "Ann") != 0; }, 0.2);
    }
    ASSERT_TRUE(ann->SendPosition(pose));
    for (TestPlayer* other : {bob.get(), cy.get()}) {
        ASSERT_TRUE(other->WaitFor([&] {
            const uint32_t number = NumberOf(*other, "Ann");
            return number != 0 && other->others().at(number).pose == pose;
        }, 10)) << "the others never saw Ann where she stands";
    }
    const uint32_t number = NumberOf(*bob, "Ann");
    EXPECT_EQ(NumberOf(*cy, "Ann"), number) << "one number for Ann on both servers";
    EXPECT_EQ(bob->others().at(number).colour, cy->others().at(number).colour);
    ann->Poll();
    EXPECT_TRUE(ann->others().empty()) << "Ann is told of herself";

    // A player who comes later sees Ann where she stands, before she moves.
    auto dee = Player(b.port(), "Dee");
    ASSERT_TRUE(dee->WaitFor([&] { return NumberOf(*dee, "Ann") == number; }, 5));
    EXPECT_TRUE(dee->others().at(number).pose == pose);

    ann.reset();
    for (TestPlayer* other : {bob.get(), cy.get(), dee.get()}) {
        EXPECT_TRUE(other->WaitFor([&] { return other->others().count(number) == 0; }, 10));
        EXPECT_EQ(std::count(other->lefts().begin(), other->lefts().end(), number), 1);
    }
}

TEST_F(TownServerTest, ASecondAnnIsShownWithANumberAndEachHasAColour) {
    TownServerProcess& server = AddServer();
    const std::string longName(kMaxNameBytes, 'x');
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Ann", "Ann"}, {"ann", "ann 2"}, {"ANN", "ANN 3"}, {"Bob", "Bob"},
        {longName.c_str(), longName.c_str()},
        {longName.c_str(), "xxxxxxxxxxxxxxxxxxxxxx 2"},
    };
    std::vector<std::unique_ptr<TestPlayer>> players;
    for (const Case& c : cases) {
        players.push_back(Player(server.port(), c.name));
        ASSERT_TRUE(players.back()->SendPosition(PoseOf(1, 2, 3)));
    }
    auto watcher = Player(server.port(), "watcher", false);
    ASSERT_TRUE(watcher->WaitFor([&] { return watcher->others().size() == players.size(); }, 10));
    std::multiset<std::string> names;
    std::set<uint32_t> colours;
    for (const auto& [number, player] : watcher->others()) {
        names.insert(player.name);
        colours.insert(player.colour);
        EXPECT_LE(player.name.size(), kMaxNameBytes);
    }
    for (const Case& c : cases)
        EXPECT_EQ(names.count(c.shown), 1u) << c.shown;
    EXPECT_EQ(colours.size(), players.size()) << "two players of one colour";
}

TEST_F(TownServerTest, PosesOverTenASecondAreDroppedAndNoneIsStored) {
    TownServerProcess& server = AddServer();
    auto ann = Player(server.port(), "Ann");
    auto bob = Player(server.port(), "Bob");
    ASSERT_TRUE(bob->SendEdit(1, {LevelFileId::One, 5, 5, 'R'}));
    ASSERT_TRUE(bob->WaitFor([&] { return bob->acks().count(1) == 1; }, 10));

    const auto start = TestPlayer::Now();
    constexpr int kSent = 60;
    for (int n = 0; n < kSent; ++n)
        ASSERT_TRUE(ann->SendPosition(PoseOf(float(n), 0, 0)));
    const double seconds =
        std::chrono::duration<double>(TestPlayer::Now() - start).count();
    bob->WaitFor([] { return false; }, 1);
    const double allowed = 2 + kMostPositionsPerSecond * (seconds + 1.0);
    EXPECT_GE(bob->playerMessages(), 2u);
    EXPECT_LE(double(bob->playerMessages()), allowed) << "in " << seconds << " s";
    EXPECT_TRUE(LogSays(server, "positions over 10 a second dropped")) << server.log();

    // Sent at ten a second, every pose comes through.
    const size_t before = bob->playerMessages();
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(ann->SendPosition(PoseOf(100.0f + float(n), 0, 0)));
        bob->WaitFor([] { return false; }, 0.11);
    }
    EXPECT_TRUE(bob->WaitFor([&] { return bob->playerMessages() == before + 10; }, 5))
        << bob->playerMessages() - before << " of 10";

    // The stream took nothing of it: the next edit follows the last.
    ASSERT_TRUE(bob->SendEdit(2, {LevelFileId::One, 6, 5, 'R'}));
    ASSERT_TRUE(bob->WaitFor([&] { return bob->acks().count(2) == 1; }, 10));
    EXPECT_EQ(bob->acks().at(2), bob->acks().at(1) + 1);

    // A pose before joining is dropped, not acted on, and the server serves on.
    TestPlayer early;
    ASSERT_TRUE(early.Connect(server.port()));
    ASSERT_TRUE(early.SendPosition(PoseOf(0, 0, 0)));
    EXPECT_TRUE(LogSays(server, "positions before a join dropped 1"));
    EXPECT_TRUE(Serves(server.port()));
}

TEST_F(TownServerTest, ThePlayersOfAServerThatDiesAreGoneFromTheOthersTown) {
    TownServerProcess& a = AddServer();
    TownServerProcess& b = AddServer();
    auto bob = Player(a.port(), "Bob");
    auto ann = Player(b.port(), "Ann");
    for (int step = 0; step < 50 && NumberOf(*bob, "Ann") == 0; ++step) {
        ASSERT_TRUE(ann->SendPosition(PoseOf(float(step), 0, 0)));
        bob->WaitFor([&] { return NumberOf(*bob, "Ann") != 0; }, 0.2);
    }
    const uint32_t number = NumberOf(*bob, "Ann");
    ASSERT_NE(number, 0u);
    b.Kill();
    // Standing still, Ann is said again every few seconds while her server
    // lives; once it is dead she is forgotten.
    EXPECT_TRUE(bob->WaitFor([&] { return bob->others().count(number) == 0; }, 20));
    EXPECT_FALSE(bob->closed());
}

} // namespace
