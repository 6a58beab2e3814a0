// The client's rules with no socket: what it sends, the town it shows and
// the edits it keeps, for sequences of what a server says; a lost
// connection's edits sent again once each; refusals rolled back and kept;
// concurrent edits of one cell ending in the server's order; the backoff.
#include "net/TownClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

JoinAddress Address(const char* text = "ws://a:1,b:2/#town=t0&key=k0") {
    JoinAddress address;
    std::string problem;
    EXPECT_TRUE(ReadJoinAddress(text, address, problem)) << problem;
    return address;
}

TownCells OpenTown() {
    TownCells cells;
    cells.one = TownLevelCells(LevelCells{}, LevelFileKind::One);
    cells.two = TownLevelCells(LevelCells{}, LevelFileKind::Two);
    return cells;
}

CellEdit At(int column, int row, char letter, LevelFileId file = LevelFileId::One) {
    return {file, static_cast<uint8_t>(column), static_cast<uint8_t>(row), letter};
}

char Shown(const TownClient& client, int column, int row) {
    return client.Cells().one.At(column, row);
}

// The messages the client sent, read back.
std::vector<Message> Sent(TownClient& client) {
    std::vector<Message> sent;
    for (const std::string& bytes : client.TakeOutgoing()) {
        Message message;
        EXPECT_EQ(ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               message),
                  ProtocolError::None);
        sent.push_back(message);
    }
    return sent;
}

std::vector<uint32_t> SentEditIds(TownClient& client) {
    std::vector<uint32_t> ids;
    for (const Message& message : Sent(client))
        if (message.kind == MessageKind::Edit)
            ids.push_back(message.edit.editId);
    return ids;
}

// A client opened and joined to a town of open cells at sequence.
void Join(TownClient& client, uint64_t sequence = 10, bool mayEdit = true) {
    client.Opened();
    client.Received(EncodeTown({kProtocolVersion, mayEdit, sequence, OpenTown()}));
}

TEST(TownClient, JoinsWithTheAddressesTownAndKey) {
    TownClient client(Address(), "Ada");
    ASSERT_TRUE(client.TimeToOpen(0));
    EXPECT_EQ(client.ServerToOpen(), "ws://a:1/");
    EXPECT_EQ(client.State(), TownClientState::Connecting);
    client.Opened();
    const std::vector<Message> sent = Sent(client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, MessageKind::Join);
    EXPECT_EQ(sent[0].join.town, "t0");
    EXPECT_EQ(sent[0].join.key, "k0");
    EXPECT_EQ(sent[0].join.name, "Ada");
    EXPECT_FALSE(client.HasTown());
    TownCells town = OpenTown();
    town.one.Set(3, 4, 'R');
    client.Received(EncodeTown({kProtocolVersion, true, 7, town}));
    EXPECT_EQ(client.State(), TownClientState::Joined);
    EXPECT_TRUE(client.HasTown());
    EXPECT_EQ(Shown(client, 3, 4), 'R');
    EXPECT_EQ(client.Sequence(), 7u);
}

// One step of what the server says, and what the player's town shows at a
// cell afterwards, with the edits still kept.
TEST(TownClient, ServersMessagesMakeTheTownShown) {
    struct Step {
        const char* what;
        std::string bytes; // empty: the player edits (3, 3) to 'R' instead (id 1, 2...)
        char shown;        // at (3, 3)
        size_t pending;    // edits the server may not have yet
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"own edit acknowledged after it came back",
         {{"edit", "", 'R', 1},
          {"back", EncodeEdited({11, At(3, 3, 'R')}), 'R', 1},
          {"ack", EncodeAck({1, 11}), 'R', 0}}},
        {"ack before the edit came back: the piece stays shown",
         {{"edit", "", 'R', 1},
          {"ack", EncodeAck({1, 11}), 'R', 0},
          {"back", EncodeEdited({11, At(3, 3, 'R')}), 'R', 0}}},
        {"another's later edit wins",
         {{"edit", "", 'R', 1},
          {"ack", EncodeAck({1, 11}), 'R', 0},
          {"back", EncodeEdited({11, At(3, 3, 'R')}), 'R', 0},
          {"theirs", EncodeEdited({12, At(3, 3, 'P')}), 'P', 0}}},
        {"another's earlier edit is under the player's",
         {{"edit", "", 'R', 1},
          {"theirs", EncodeEdited({11, At(3, 3, 'P')}), 'R', 1},
          {"back", EncodeEdited({12, At(3, 3, 'R')}), 'R', 1},
          {"ack", EncodeAck({1, 12}), 'R', 0}}},
        {"another's later edit arrives before the player's ack",
         {{"edit", "", 'R', 1},
          {"back", EncodeEdited({11, At(3, 3, 'R')}), 'R', 1},
          {"theirs", EncodeEdited({12, At(3, 3, 'P')}), 'R', 1},
          {"ack", EncodeAck({1, 11}), 'P', 0}}},
        {"refused: rolled back",
         {{"edit", "", 'R', 1},
          {"refusal", EncodeRefusal({RefusalReason::TooFast, 1}), '.', 0}}},
        {"an edit seen twice applies once, an old one not at all",
         {{"theirs", EncodeEdited({11, At(3, 3, 'P')}), 'P', 0},
          {"again", EncodeEdited({11, At(3, 3, 'R')}), 'P', 0},
          {"older", EncodeEdited({9, At(3, 3, 'R')}), 'P', 0}}},
        {"bytes of no message change nothing",
         {{"junk", std::string("\x03\x00", 2), '.', 0},
          {"ack of nothing", EncodeAck({77, 12}), '.', 0},
          {"refusal of nothing", EncodeRefusal({RefusalReason::TooFast, 77}), '.', 0}}},
    };
    for (const Case& c : cases) {
        TownClient client(Address(), "Ada");
        client.TimeToOpen(0);
        Join(client);
        Sent(client);
        for (const Step& step : c.steps) {
            if (step.bytes.empty())
                EXPECT_TRUE(client.Edit(At(3, 3, 'R')));
            else
                client.Received(step.bytes);
            EXPECT_EQ(Shown(client, 3, 3), step.shown) << c.name << ", after " << step.what;
            EXPECT_EQ(client.PendingEdits().size(), step.pending)
                << c.name << ", after " << step.what;
        }
    }
}

TEST(TownClient, RefusalsAreKeptWithTheirReason) {
    TownClient client(Address(), "Ada");
    client.TimeToOpen(0);
    Join(client);
    TownCells before = client.Cells();
    ASSERT_TRUE(client.Edit(At(5, 6, 'R')));
    ASSERT_TRUE(client.Edit(At(5, 7, 'P')));
    EXPECT_EQ(SentEditIds(client), (std::vector<uint32_t>{1, 2}));
    client.Received(EncodeRefusal({RefusalReason::WrongLetter, 2}));
    client.Received(EncodeRefusal({RefusalReason::TooFast, 1}));
    EXPECT_TRUE(client.Cells() == before);
    const std::vector<TownClient::Refused> refused = client.TakeRefused();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].reason, RefusalReason::WrongLetter);
    EXPECT_EQ(refused[0].edit.row, 7);
    EXPECT_EQ(refused[1].reason, RefusalReason::TooFast);
    EXPECT_TRUE(client.TakeRefused().empty());
}

TEST(TownClient, AnEditTheStoreMissedIsSentAgainThenSaid) {
    TownClient client(Address(), "Ada");
    client.TimeToOpen(0);
    Join(client);
    ASSERT_TRUE(client.Edit(At(5, 6, 'R')));
    EXPECT_EQ(SentEditIds(client), (std::vector<uint32_t>{1}));
    for (int again = 0; again < 3; ++again) {
        client.Received(EncodeRefusal({RefusalReason::StoreFailed, 1}));
        EXPECT_EQ(SentEditIds(client), (std::vector<uint32_t>{1})) << again;
        EXPECT_EQ(Shown(client, 5, 6), 'R');
    }
    client.Received(EncodeRefusal({RefusalReason::StoreFailed, 1}));
    EXPECT_TRUE(SentEditIds(client).empty());
    EXPECT_EQ(Shown(client, 5, 6), '.');
    ASSERT_EQ(client.TakeRefused().size(), 1u);
}

TEST(TownClient, ALostConnectionsEditsAreSentAgainOnceEach) {
    TownClient client(Address(), "Ada");
    client.TimeToOpen(0);
    Join(client);
    ASSERT_TRUE(client.Edit(At(1, 1, 'R'))); // 1: acknowledged
    ASSERT_TRUE(client.Edit(At(2, 1, 'R'))); // 2: sent, never acknowledged
    EXPECT_EQ(SentEditIds(client), (std::vector<uint32_t>{1, 2}));
    client.Received(EncodeAck({1, 11}));
    client.Closed("connection reset", 100, 0);
    EXPECT_EQ(client.State(), TownClientState::Waiting);
    EXPECT_EQ(client.LostReason(), "connection reset");
    ASSERT_TRUE(client.Edit(At(3, 1, 'R'))); // 3: made while lost
    EXPECT_TRUE(SentEditIds(client).empty());
    EXPECT_EQ(Shown(client, 1, 1), 'R');
    EXPECT_EQ(Shown(client, 3, 1), 'R');

    // The next server, after the delay.
    EXPECT_FALSE(client.TimeToOpen(100.1));
    ASSERT_TRUE(client.TimeToOpen(100.5));
    EXPECT_EQ(client.ServerToOpen(), "ws://b:2/");
    client.Opened();
    const std::vector<Message> joined = Sent(client);
    ASSERT_EQ(joined.size(), 1u); // the join, and no edit before the town
    EXPECT_EQ(joined[0].kind, MessageKind::Join);
    TownCells town = OpenTown();
    town.one.Set(1, 1, 'R'); // the acknowledged edit is in the town
    client.Received(EncodeTown({kProtocolVersion, true, 11, town}));
    EXPECT_EQ(SentEditIds(client), (std::vector<uint32_t>{2, 3}));
    client.Received(EncodeAck({2, 12}));
    client.Received(EncodeAck({3, 13}));
    EXPECT_TRUE(SentEditIds(client).empty());
    client.Received(EncodeEdited({12, At(2, 1, 'R')}));
    client.Received(EncodeEdited({13, At(3, 1, 'R')}));
    EXPECT_TRUE(client.PendingEdits().empty());
    EXPECT_EQ(Shown(client, 1, 1), 'R');
    EXPECT_EQ(Shown(client, 2, 1), 'R');
    EXPECT_EQ(Shown(client, 3, 1), 'R');
}

// Two players edit one cell at once; the server orders the edits and tells
// both. Whichever order each hears its ack and the other's edit, both end
// with the server's last.
TEST(TownClient, ConcurrentEditsOfOneCellEndInTheServersOrder) {
    for (int order = 0; order < 4; ++order) {
        TownClient ada(Address(), "Ada"), bo(Address(), "Bo");
        for (TownClient* client : {&ada, &bo}) {
            client->TimeToOpen(0);
            Join(*client);
        }
        ada.Edit(At(9, 9, 'R'));
        bo.Edit(At(9, 9, 'P'));
        // The server stores Bo's at 11, then Ada's at 12.
        const std::string boEdited = EncodeEdited({11, At(9, 9, 'P')});
        const std::string adaEdited = EncodeEdited({12, At(9, 9, 'R')});
        if (order & 1) {
            ada.Received(boEdited);
            ada.Received(EncodeAck({1, 12}));
        } else {
            ada.Received(EncodeAck({1, 12}));
            ada.Received(boEdited);
        }
        ada.Received(adaEdited);
        if (order & 2) {
            bo.Received(EncodeAck({1, 11}));
            bo.Received(boEdited);
        } else {
            bo.Received(boEdited);
            bo.Received(EncodeAck({1, 11}));
        }
        EXPECT_EQ(Shown(bo, 9, 9), 'P') << order; // Ada's is not heard yet
        bo.Received(adaEdited);
        EXPECT_EQ(Shown(ada, 9, 9), 'R') << order;
        EXPECT_EQ(Shown(bo, 9, 9), 'R') << order;
        EXPECT_TRUE(ada.Cells() == bo.Cells()) << order;
        EXPECT_TRUE(ada.PendingEdits().empty() && bo.PendingEdits().empty()) << order;
    }
}

TEST(TownClient, AWatcherKeepsNoEdits) {
    TownClient client(Address(), "Ada");
    client.TimeToOpen(0);
    client.Opened();
    ASSERT_TRUE(client.Edit(At(1, 1, 'R'))); // before the town: not known yet
    client.Received(EncodeTown({kProtocolVersion, false, 10, OpenTown()}));
    EXPECT_FALSE(client.MayEdit());
    EXPECT_EQ(Shown(client, 1, 1), '.');
    ASSERT_EQ(client.TakeRefused().size(), 1u);
    EXPECT_FALSE(client.Edit(At(2, 1, 'R')));
    EXPECT_TRUE(SentEditIds(client).empty());
}

TEST(TownClient, AJoinRefusedForGoodStopsTrying) {
    struct Case {
        RefusalReason reason;
        TownClientState after;
    } cases[] = {
        {RefusalReason::NoSuchTown, TownClientState::Stopped},
        {RefusalReason::WrongVersion, TownClientState::Stopped},
        {RefusalReason::TownFull, TownClientState::Waiting},
    };
    for (const Case& c : cases) {
        TownClient client(Address(), "Ada");
        client.TimeToOpen(0);
        client.Opened();
        client.Received(EncodeRefusal({c.reason, 0}));
        client.Closed("closed by the server", 5, 0);
        EXPECT_EQ(client.State(), c.after) << RefusalReasonName(c.reason);
        EXPECT_EQ(client.TimeToOpen(1000), c.after == TownClientState::Waiting);
    }
}

// After a reload the kept edits go out under the same client id and edit
// ids, so the server knows any it stored before; a new edit takes an id no
// edit of that client had.
TEST(TownClient, PendingEditsSurviveAReloadUnderTheirIds) {
    TownClient before(Address(), "Ada");
    before.TimeToOpen(0);
    Join(before);
    before.Edit(At(1, 2, 'R'));
    before.Edit(At(4, 5, 'Z', LevelFileId::Two));
    before.Edit(At(6, 6, 'R'));
    before.Received(EncodeAck({3, 11})); // stored: nothing to keep
    const std::vector<TownClient::PendingEdit> kept = before.PendingEdits();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(IsClientId(before.ClientId()));

    TownClient after(Address(), "Ada");
    EXPECT_NE(after.ClientId(), before.ClientId());
    EXPECT_EQ(after.RestorePending(before.ClientId(), before.NextEditId(), kept), 2u);
    after.TimeToOpen(0);
    Join(after);
    after.Edit(At(7, 7, 'R'));
    const std::vector<Message> sent = Sent(after);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].join.client, before.ClientId());
    EXPECT_EQ(sent[1].edit.editId, 1u);
    EXPECT_EQ(sent[1].edit.edit.column, 1);
    EXPECT_EQ(sent[2].edit.editId, 2u);
    EXPECT_EQ(sent[2].edit.edit.file, LevelFileId::Two);
    EXPECT_GT(sent[3].edit.editId, 3u); // 3 was the stored one's
    EXPECT_EQ(after.Cells().two.At(4, 5), 'Z');

    // A second page that took the same kept edits makes its new edits
    // under other ids, or the server would take one for the other's.
    TownClient twin(Address(), "Ada");
    twin.RestorePending(before.ClientId(), before.NextEditId(), kept);
    twin.TimeToOpen(0);
    Join(twin);
    twin.Edit(At(8, 8, 'R'));
    const std::vector<uint32_t> twinIds = SentEditIds(twin);
    ASSERT_EQ(twinIds.size(), 3u);
    EXPECT_NE(twinIds[2], sent[3].edit.editId);
}

// Kept edits handed over once the join went out, or under an id that is
// none, go under the client's own id with ids of its own.
TEST(TownClient, KeptEditsAfterTheJoinGoUnderTheClientsOwnId) {
    const std::vector<TownClient::PendingEdit> kept = {{7, At(1, 2, 'R')}, {9, At(0, 0, 'R')}};
    struct Case {
        const char* what;
        bool joinedFirst;
        std::string keptClient;
    } cases[] = {
        {"restored after the join", true, "0123abcd"},
        {"a kept id of capitals", false, "ABC"},
        {"no kept id", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TownClient client(Address(), "Ada");
        const std::string own = client.ClientId();
        client.TimeToOpen(0);
        if (c.joinedFirst)
            Join(client);
        EXPECT_EQ(client.RestorePending(c.keptClient, 50, kept), 1u); // the off-grid one left out
        if (!c.joinedFirst)
            Join(client);
        EXPECT_EQ(client.ClientId(), own);
        std::vector<uint32_t> ids = SentEditIds(client);
        EXPECT_EQ(ids, std::vector<uint32_t>{1});
    }
}

// A server that takes the connection (or never completes it) and never
// sends the town: the attempt is given up after the bound, and the next
// server tried after the backoff, where a town that comes in time holds.
TEST(TownClient, AJoinNeverAnsweredIsGivenUpForTheNextServer) {
    struct Case {
        const char* what;
        bool opens;       // the WebSocket opens (the join goes out)
        bool answers;     // the first server's town comes at 9.9 s
        bool overdueAt10; // the attempt given up at 10 s
    } cases[] = {
        {"a server that opens and never answers", true, false, true},
        {"a connection that never opens", false, false, true},
        {"a town that comes at 9.9 s", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TownClient client(Address(), "Ada", TownBackoff{0.5, 15, 10});
        ASSERT_TRUE(client.TimeToOpen(0));
        EXPECT_EQ(client.ServerToOpen(), "ws://a:1/");
        if (c.opens)
            client.Opened();
        Sent(client);
        EXPECT_FALSE(client.JoinOverdue(9.9));
        EXPECT_DOUBLE_EQ(client.JoinDueAt(), 10);
        if (c.answers)
            client.Received(EncodeTown({kProtocolVersion, true, 1, OpenTown()}));
        EXPECT_EQ(client.JoinOverdue(10), c.overdueAt10);
        if (!c.overdueAt10) {
            EXPECT_EQ(client.State(), TownClientState::Joined);
            EXPECT_FALSE(client.JoinOverdue(1000)) << "a joined town is never given up";
            EXPECT_DOUBLE_EQ(client.JoinDueAt(), 0);
            continue;
        }
        client.Closed(kNoJoinAnswer, 10, 0);
        EXPECT_EQ(client.State(), TownClientState::Waiting);
        EXPECT_EQ(client.LostReason(), kNoJoinAnswer);
        EXPECT_FALSE(client.JoinOverdue(100)) << "nothing is due while waiting";
        EXPECT_FALSE(client.TimeToOpen(10.4));
        ASSERT_TRUE(client.TimeToOpen(10.5));
        EXPECT_EQ(client.ServerToOpen(), "ws://b:2/");
        client.Opened();
        EXPECT_EQ(Sent(client).at(0).kind, MessageKind::Join);
        EXPECT_FALSE(client.JoinOverdue(20.4)) << "the bound counts from the new attempt";
        EXPECT_TRUE(client.JoinOverdue(20.5));
        // Given up again: the delay doubles, and the first server comes round.
        client.Closed(kNoJoinAnswer, 20.5, 0);
        EXPECT_FALSE(client.TimeToOpen(21.4));
        ASSERT_TRUE(client.TimeToOpen(21.5));
        EXPECT_EQ(client.ServerToOpen(), "ws://a:1/");
        client.Opened();
        client.Received(EncodeTown({kProtocolVersion, true, 1, OpenTown()}));
        EXPECT_EQ(client.State(), TownClientState::Joined);
        EXPECT_FALSE(client.JoinOverdue(1000));
    }
}

TEST(TownClient, BackoffDoublesToItsCapShortenedByTheJitter) {
    const TownBackoff backoff{0.5, 8};
    struct Case {
        int failures;
        double jitter;
        double delay;
    } cases[] = {
        {1, 0, 0.5}, {2, 0, 1}, {3, 0, 2}, {5, 0, 8}, {6, 0, 8}, {40, 0, 8},
        {1, 1, 0.25}, {3, 0.5, 1.5}, {40, 1, 4}, {2, -3, 1}, {2, 7, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(BackoffDelay(backoff, c.failures, c.jitter), c.delay)
            << c.failures << " " << c.jitter;

    // Each failed attempt waits longer, on the next server in turn.
    TownClient client(Address(), "Ada", backoff);
    ASSERT_TRUE(client.TimeToOpen(0));
    double now = 0;
    const char* servers[] = {"ws://a:1/", "ws://b:2/", "ws://a:1/", "ws://b:2/"};
    const double delays[] = {0.5, 1, 2, 4};
    for (int attempt = 0; attempt < 4; ++attempt) {
        EXPECT_EQ(client.ServerToOpen(), servers[attempt]);
        client.Closed("connection refused", now, 0);
        EXPECT_DOUBLE_EQ(client.RetryAt() - now, delays[attempt]) << attempt;
        now = client.RetryAt();
        ASSERT_TRUE(client.TimeToOpen(now));
    }
    // A join starts the count again.
    Join(client);
    client.Closed("connection reset", now, 0);
    EXPECT_DOUBLE_EQ(client.RetryAt() - now, 0.5);
}

} // namespace
