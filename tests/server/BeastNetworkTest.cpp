// The desktop's network (desktop/BeastNetwork) against a real town server:
// a connection opens and carries whole messages both ways, in order; a
// server that goes, a port nobody listens on and an address it cannot use
// each end in one Closed event with the reason; a new connection leaves
// nothing of the last one behind.
#include "platform/Network.h"

#include "net/Protocol.h"
#include "tests/server/ServerProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The events that came within seconds, until one of kind until (kept last).
std::vector<NetworkEvent> EventsUntil(NetworkEventKind until, double seconds = 30) {
    // On a timeout this returns what has come so far, perhaps nothing, so callers check the count
    // and the last kind before they rely on them.
    std::vector<NetworkEvent> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        NetworkEvent event;
        // Taking an event does not wait, so an empty queue is asked again every 5 ms until the
        // deadline.
        if (!TakeNetworkEvent(event)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Events of other kinds stay in front of the awaited one, so a size of 1 in the tests also
        // shows that nothing came before it.
        events.push_back(event);
        if (event.kind == until)
            break;
    }
    return events;
}

// EXPECT_EQ rather than ASSERT_EQ, since gtest's fatal assertions cannot be used in a function
// that returns a value; after a failed parse the test goes on with the message as ParseMessage
// left it.
Message Parsed(const std::string& bytes) {
    Message message;
    EXPECT_EQ(ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message),
              ProtocolError::None);
    return message;
}

// Members are destroyed in reverse order, so folder_, whose destructor removes the directory,
// outlives the two servers that were started with paths inside it.
class BeastNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("nats-server").empty())
            GTEST_SKIP() << "no nats-server on PATH (scripts/install-deps.sh server)";
        // The order is fixed: creating the town needs NATS up at nats_.url(), and the town server
        // is started against the NATS that already holds the town.
        ASSERT_TRUE(nats_.Start(folder_.path())) << "nats-server did not start";
        town_ = CreateTown(nats_.url(), std::string(TOLVARA_DATA_DIR) + "/Level.dat",
                           std::string(TOLVARA_DATA_DIR) + "/Level2.dat");
        ASSERT_FALSE(town_.id.empty());
        ASSERT_TRUE(server_.Start(folder_.path(), nats_.url())) << "tolvara-server did not start";
    }
    // The network is reached through free functions without a handle, so a connection left open
    // here would carry over into the next test. gtest calls this after a skipped or failed SetUp
    // too.
    void TearDown() override { CloseNetwork(); }

    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(server_.port()) + "/"; }

    ScratchFolder folder_;
    NatsNode nats_;
    NewTown town_;
    TownServerProcess server_;
};

TEST_F(BeastNetworkTest, CarriesWholeMessagesBothWaysInOrder) {
    OpenNetwork(Url());
    // Opening may still be under way or already done here; only Closed would be wrong.
    EXPECT_NE(NetworkStateNow(), NetworkState::Closed);
    std::vector<NetworkEvent> events = EventsUntil(NetworkEventKind::Opened);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].kind, NetworkEventKind::Opened);
    EXPECT_EQ(NetworkStateNow(), NetworkState::Open);

    SendNetwork(EncodeJoin({kProtocolVersion, town_.id, town_.buildKey, "beast", "c1"}));
    events = EventsUntil(NetworkEventKind::Received);
    ASSERT_EQ(events.size(), 1u);
    const Message town = Parsed(events[0].bytes);
    EXPECT_EQ(town.kind, MessageKind::Town);
    EXPECT_TRUE(town.town.mayEdit);
    // Edits go only once the town has come: the server takes none before.
    for (uint32_t id = 1; id <= 3; ++id)
        SendNetwork(EncodeEdit({id, {LevelFileId::One, static_cast<uint8_t>(id), 2, 'R'}}));
    std::vector<Message> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t acks = 0;
    // Each EventsUntil call returns after one Received event or one second, so the outer loop
    // gathers on until three acks or 30 seconds. Messages of other kinds may come between the
    // acks; they are kept but not counted.
    while (acks < 3 && std::chrono::steady_clock::now() < end) {
        for (const NetworkEvent& event : EventsUntil(NetworkEventKind::Received, 1)) {
            // A Closed event would be returned as well, and fails the test at once instead of
            // letting the loop run out its time.
            ASSERT_EQ(event.kind, NetworkEventKind::Received);
            got.push_back(Parsed(event.bytes));
            acks += got.back().kind == MessageKind::Ack;
        }
    }
    std::vector<uint32_t> acked;
    for (const Message& message : got)
        if (message.kind == MessageKind::Ack)
            acked.push_back(message.ack.editId);
    // Comparing whole vectors checks order and duplicates too: 1, 3, 2 or 1, 1, 2 would fail.
    EXPECT_EQ(acked, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(BeastNetworkTest, AServerThatGoesEndsTheConnectionOnceWithTheReason) {
    OpenNetwork(Url());
    ASSERT_EQ(EventsUntil(NetworkEventKind::Opened).size(), 1u);
    server_.Kill();
    std::vector<NetworkEvent> events = EventsUntil(NetworkEventKind::Closed);
    // The count is left open, because other events may stand before the Closed one; only the last
    // must be Closed.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, NetworkEventKind::Closed);
    EXPECT_FALSE(events.back().reason.empty());
    EXPECT_EQ(NetworkStateNow(), NetworkState::Closed);
    EXPECT_TRUE(EventsUntil(NetworkEventKind::Closed, 0.3).empty()); // once
}

TEST_F(BeastNetworkTest, WhatCannotBeReachedClosesWithItsReason) {
    // The first port was free a moment ago, so nobody answers there. The second is the live
    // server's, so only the wss scheme can be at fault. In the last, nothing stands between the
    // two slashes and the path.
    struct Case {
        std::string url;
        const char* reason;
    } cases[] = {
        {"ws://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/", "refused"},
        {"wss://127.0.0.1:" + std::to_string(server_.port()) + "/", "wss://"},
        {"http://127.0.0.1/", "not a ws:// address"},
        {"ws:///", "names no host"},
    };
    for (const Case& c : cases) {
        OpenNetwork(c.url);
        const std::vector<NetworkEvent> events = EventsUntil(NetworkEventKind::Closed);
        ASSERT_EQ(events.size(), 1u) << c.url;
        EXPECT_EQ(events[0].kind, NetworkEventKind::Closed) << c.url;
        // Only a part of the reason is compared, so the words around it may change.
        EXPECT_NE(events[0].reason.find(c.reason), std::string::npos)
            << c.url << ": " << events[0].reason;
        EXPECT_EQ(NetworkStateNow(), NetworkState::Closed);
    }
}

TEST_F(BeastNetworkTest, ANewConnectionLeavesNothingOfTheLast) {
    OpenNetwork(Url());
    ASSERT_EQ(EventsUntil(NetworkEventKind::Opened).size(), 1u);
    SendNetwork(EncodeJoin({kProtocolVersion, town_.id, town_.buildKey, "first", "c1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the town waits, untaken
    // There is no CloseNetwork before this, so opening anew must itself drop the old connection
    // and its queued events. Had the first town's message survived, it would stand before Opened
    // and the count below would be 2.
    OpenNetwork(Url());
    std::vector<NetworkEvent> events = EventsUntil(NetworkEventKind::Opened);
    ASSERT_EQ(events.size(), 1u); // no town of the first, no close of it
    EXPECT_EQ(events[0].kind, NetworkEventKind::Opened);
    CloseNetwork();
    EXPECT_EQ(NetworkStateNow(), NetworkState::Closed);
    // A close asked for by the caller brings no Closed event, unlike one caused by the server.
    EXPECT_TRUE(EventsUntil(NetworkEventKind::Closed, 0.3).empty());
}

} // namespace
