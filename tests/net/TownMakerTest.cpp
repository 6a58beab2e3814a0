// A new town asked of a server, with no socket: what is sent, the addresses
// the answer gives, and every way it ends without a town said.
#include "net/TownMaker.h"

#include <gtest/gtest.h>

namespace {

// Both calls of this in the first test build equal towns, so the cells parsed from the message can
// be compared with a fresh one. The single 'B' makes level one differ from an untouched level, so
// a request that lost its cells would not compare equal.
TownCells SomeTown() {
    TownCells cells;
    cells.one = TownLevelCells(LevelCells{}, LevelFileKind::One);
    cells.two = TownLevelCells(LevelCells{}, LevelFileKind::Two);
    cells.one.Set(2, 3, 'B');
    return cells;
}

// The order counts: the maker is expected to ask the first entry first, and the build address must
// list both in this order.
const std::vector<std::string> kTwoServers = {"ws://a.example:7480/t/", "ws://b.example:7481/t/"};

TEST(TownMaker, SendsTheTownAndGivesTheBuildAndWatchAddressesOfTheAnswer) {
    TownMaker maker(kTwoServers, SomeTown());
    ASSERT_TRUE(maker.TimeToOpen());
    EXPECT_EQ(maker.ServerToOpen(), kTwoServers[0]);
    EXPECT_FALSE(maker.TimeToOpen()); // opened once
    maker.Opened();
    // Exactly one message may wait once the connection is open. It is parsed back rather than
    // compared byte by byte, so the test depends on what the message says and not on how it is
    // encoded.
    const auto sent = maker.TakeOutgoing();
    ASSERT_EQ(sent.size(), 1u);
    Message message;
    ASSERT_EQ(ParseMessage(reinterpret_cast<const uint8_t*>(sent[0].data()), sent[0].size(),
                           message),
              ProtocolError::None);
    ASSERT_EQ(message.kind, MessageKind::CreateTown);
    EXPECT_TRUE(message.create.cells == SomeTown());

    // The three fields are the town, the build key and the watch key, in that order: "t0wn" must
    // come back as the town, "bu1ld" as the key of the build address and "w4tch" as its watchKey.
    maker.Received(EncodeTownCreated({"t0wn", "bu1ld", "w4tch"}));
    ASSERT_EQ(maker.State(), TownMakerState::Made);
    JoinAddress build, watch;
    std::string problem;
    ASSERT_TRUE(ReadJoinAddress(maker.BuildAddress(), build, problem)) << problem;
    EXPECT_EQ(build.servers, kTwoServers);
    EXPECT_EQ(build.town, "t0wn");
    EXPECT_EQ(build.key, "bu1ld");
    EXPECT_EQ(build.watchKey, "w4tch");
    ASSERT_TRUE(ReadJoinAddress(maker.WatchAddress(), watch, problem)) << problem;
    EXPECT_EQ(watch.key, "w4tch");
    EXPECT_EQ(watch.watchKey, "");
    // The watch address has the watch key as its own key and no second one. Searching the whole
    // text also catches a build key in some part that ReadJoinAddress does not give back.
    EXPECT_EQ(maker.WatchAddress().find("bu1ld"), std::string::npos);
}

TEST(TownMaker, EndsWithoutATownAndSaysWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> servers;
        std::vector<std::string> closes; // each server's close, in turn
        std::string answer;              // received after opening, unless empty
        const char* problem;
    } cases[] = {
        {"a server that makes no towns", {"ws://a:1/"}, {},
         EncodeRefusal({RefusalReason::CreatingOff, 0}),
         "the server refused: this server makes no new towns"},
        {"too many towns", {"ws://a:1/"}, {}, EncodeRefusal({RefusalReason::TooManyTowns, 0}),
         "the server refused: too many new towns: try again later"},
        {"bytes of no message", {"ws://a:1/"}, {}, "\xff\x01",
         "the server's answer is no message of this game"},
        {"one server not there", {"ws://a:1/"}, {"the server cannot be reached"}, "",
         "the server: the server cannot be reached"},
        {"neither of two", kTwoServers, {"connection lost", "the server cannot be reached"}, "",
         "every server: the server cannot be reached"},
        {"no server at all", {}, {}, "", "no server to ask"},
    };
    // Each row plays its closes first and then its answer, if it has one. The row without servers
    // does neither, so its maker must have failed as soon as it was constructed.
    for (const Case& c : cases) {
        TownMaker maker(c.servers, SomeTown());
        for (size_t n = 0; n < c.closes.size(); ++n) {
            ASSERT_TRUE(maker.TimeToOpen()) << c.what;
            // The n-th close belongs to the n-th server, so a row must not have more closes than
            // servers. With two servers the first close moves the maker on to the second, and the
            // problem then gives the reason of the last close.
            EXPECT_EQ(maker.ServerToOpen(), c.servers[n]) << c.what;
            maker.Closed(c.closes[n]);
        }
        if (!c.answer.empty()) {
            ASSERT_TRUE(maker.TimeToOpen()) << c.what;
            maker.Opened();
            maker.Received(c.answer);
        }
        EXPECT_EQ(maker.State(), TownMakerState::Failed) << c.what;
        EXPECT_EQ(maker.Problem(), c.problem) << c.what;
        EXPECT_EQ(maker.BuildAddress(), "") << c.what;
        // Failed is final: no server is offered again, neither after a refusal nor after the last
        // close.
        EXPECT_FALSE(maker.TimeToOpen()) << c.what;
    }
}

TEST(TownMaker, AServerAddressIsReadAsAJoinAddressReadsItsServers) {
    std::vector<std::string> servers;
    std::string problem;
    ASSERT_TRUE(ReadServerAddress("ws://127.0.0.1:7480,127.0.0.1:7481/", servers, problem));
    EXPECT_EQ(servers, (std::vector<std::string>{"ws://127.0.0.1:7480/", "ws://127.0.0.1:7481/"}));
    // In turn: two wrong schemes, a join address with its town and key, an address without a host,
    // and a host with a space.
    for (const char* bad : {"http://a/", "javascript:alert(1)", "ws://a/#town=x&key=y", "ws:///",
                            "ws://a b/"}) {
        EXPECT_FALSE(ReadServerAddress(bad, servers, problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
    // This has the form of a good address but is 3006 characters long, so only its length can be
    // the reason.
    EXPECT_FALSE(ReadServerAddress("ws://" + std::string(3000, 'a') + "/", servers, problem));
}

} // namespace
