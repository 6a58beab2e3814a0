// The protocol's messages: each kind's bytes read back as written, and
// hostile bytes (cut, padded, out of range, of no kind) refused with the
// error that names them, never read past their end.
#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A town's cells: all open but a few pieces of each file.
TownCells SampleCells() {
    TownCells cells;
    cells.one = TownLevelCells(LevelCells{}, LevelFileKind::One);
    cells.two = TownLevelCells(LevelCells{}, LevelFileKind::Two);
    cells.one.Set(1, 1, 'R');
    cells.one.Set(40, 40, 'P');
    cells.two.Set(20, 7, 'Z');
    return cells;
}

// Parses bytes from a buffer of exactly their size, so that the sanitizers
// see any read past the end.
ProtocolError Parse(const std::string& bytes, Message& message) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return ParseMessage(exact.get(), bytes.size(), message);
}

TEST(Protocol, EveryKindReadsBackAsWritten) {
    Message got;
    ASSERT_EQ(Parse(EncodeJoin({kProtocolVersion, "t0wn", "k3y", "Ada B", "c11e"}), got),
              ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::Join);
    EXPECT_EQ(got.join.town, "t0wn");
    EXPECT_EQ(got.join.key, "k3y");
    EXPECT_EQ(got.join.name, "Ada B");
    EXPECT_EQ(got.join.client, "c11e");
    EXPECT_EQ(got.join.version, kProtocolVersion);
    // A join of the first version names no client, and still reads whole,
    // for the server to refuse by its version.
    ASSERT_EQ(Parse(EncodeJoin({1, "t0wn", "k3y", "Ada B", ""}), got), ProtocolError::None);
    EXPECT_EQ(got.join.version, 1);
    EXPECT_EQ(got.join.client, "");

    TownMessage town{kProtocolVersion, true, 0x0102030405060708ull, SampleCells()};
    const std::string townBytes = EncodeTown(town);
    EXPECT_LE(townBytes.size(), kMaxMessageBytes);
    ASSERT_EQ(Parse(townBytes, got), ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::Town);
    EXPECT_TRUE(got.town.mayEdit);
    EXPECT_EQ(got.town.sequence, 0x0102030405060708ull);
    EXPECT_TRUE(got.town.cells == SampleCells());

    ASSERT_EQ(Parse(EncodeEdit({0xfffffffeu, {LevelFileId::Two, 40, 1, 'V'}}), got),
              ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::Edit);
    EXPECT_EQ(got.edit.editId, 0xfffffffeu);
    EXPECT_EQ(got.edit.edit.file, LevelFileId::Two);
    EXPECT_EQ(got.edit.edit.column, 40);
    EXPECT_EQ(got.edit.edit.row, 1);
    EXPECT_EQ(got.edit.edit.letter, 'V');

    ASSERT_EQ(Parse(EncodeAck({7, 123456789012ull}), got), ProtocolError::None);
    EXPECT_EQ(got.ack.editId, 7u);
    EXPECT_EQ(got.ack.sequence, 123456789012ull);

    ASSERT_EQ(Parse(EncodeEdited({99, {LevelFileId::One, 3, 4, '.'}}), got),
              ProtocolError::None);
    EXPECT_EQ(got.edited.sequence, 99u);
    EXPECT_EQ(got.edited.edit.letter, '.');

    ASSERT_EQ(Parse(EncodeRefusal({RefusalReason::WatchOnly, 5}), got), ProtocolError::None);
    EXPECT_EQ(got.refusal.reason, RefusalReason::WatchOnly);
    EXPECT_EQ(got.refusal.editId, 5u);

    const std::string createBytes = EncodeCreateTown({kProtocolVersion, SampleCells()});
    EXPECT_LE(createBytes.size(), kMaxMessageBytes);
    ASSERT_EQ(Parse(createBytes, got), ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::CreateTown);
    EXPECT_EQ(got.create.version, kProtocolVersion);
    EXPECT_TRUE(got.create.cells == SampleCells());

    ASSERT_EQ(Parse(EncodeTownCreated({"t0wn", "bu1ld", "w4tch"}), got), ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::TownCreated);
    EXPECT_EQ(got.created.town, "t0wn");
    EXPECT_EQ(got.created.buildKey, "bu1ld");
    EXPECT_EQ(got.created.watchKey, "w4tch");

    ASSERT_EQ(Parse(EncodeRefusal({RefusalReason::TooManyTowns, 0}), got), ProtocolError::None);
    EXPECT_EQ(got.refusal.reason, RefusalReason::TooManyTowns);
    const PlayerPose pose{-6312, 17725, 35999};
    ASSERT_EQ(Parse(EncodePosition({pose}), got), ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::Position);
    EXPECT_TRUE(got.position.pose == pose);

    ASSERT_EQ(Parse(EncodePlayer({0xfedcba98u, "Ann 2", 0x12a4f0, pose}), got),
              ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::Player);
    EXPECT_EQ(got.player.number, 0xfedcba98u);
    EXPECT_EQ(got.player.name, "Ann 2");
    EXPECT_EQ(got.player.colour, 0x12a4f0u);
    EXPECT_TRUE(got.player.pose == pose);

    ASSERT_EQ(Parse(EncodeLeft({42}), got), ProtocolError::None);
    EXPECT_EQ(got.kind, MessageKind::Left);
    EXPECT_EQ(got.left.number, 42u);
}

TEST(Protocol, APoseHoldsTheEyeToAHundredthAndWrapsTheHeading) {
    struct Case {
        float x, z, heading;
        int32_t wantX, wantZ;
        uint16_t wantHeading;
    } cases[] = {
        {-60.0f, 174.0f, 90.0f, -6000, 17400, 9000},
        {0.004f, -0.006f, 0.0f, 0, -1, 0},
        {1.5f, 2.25f, 359.999f, 150, 225, 0},  // a hair short of a turn is a turn
        {0, 0, -90.0f, 0, 0, 27000},          // turned left of north
        {0, 0, 720.5f, 0, 0, 50},
        {5000.0f, -5000.0f, 10.0f, 100000, -100000, 1000}, // held at the bounds
        {std::nanf(""), 3.0f, std::nanf(""), 0, 300, 0},
    };
    for (const Case& c : cases) {
        const PlayerPose pose = PoseOf(c.x, c.z, c.heading);
        EXPECT_EQ(pose.x, c.wantX) << c.x;
        EXPECT_EQ(pose.z, c.wantZ) << c.z;
        EXPECT_EQ(pose.heading, c.wantHeading) << c.heading;
        Message got;
        EXPECT_EQ(Parse(EncodePosition({pose}), got), ProtocolError::None) << c.x;
    }
    EXPECT_FLOAT_EQ(PoseX(PoseOf(-60.0f, 0, 0)), -60.0f);
    EXPECT_FLOAT_EQ(PoseZ(PoseOf(0, 174.5f, 0)), 174.5f);
    EXPECT_FLOAT_EQ(PoseHeading(PoseOf(0, 0, 271.25f)), 271.25f);
}

std::string Cut(std::string bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

std::string WithByte(std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

TEST(Protocol, HostileBytesAreRefusedWithTheirError) {
    const std::string join = EncodeJoin({kProtocolVersion, "town", "key", "name", "c"});
    const std::string edit = EncodeEdit({1, {LevelFileId::One, 1, 1, 'R'}});
    const std::string town = EncodeTown({kProtocolVersion, false, 1, SampleCells()});
    const std::string create = EncodeCreateTown({kProtocolVersion, SampleCells()});
    const std::string created = EncodeTownCreated({"town", "build", "watch"});
    const std::string position = EncodePosition({{100, -200, 4500}});
    struct Case {
        const char* what;
        std::string bytes;
        ProtocolError error;
    } cases[] = {
        {"nothing", "", ProtocolError::Empty},
        {"over the bound", std::string(kMaxMessageBytes + 1, '\x03'), ProtocolError::TooLarge},
        {"kind 0", std::string(1, '\0'), ProtocolError::UnknownKind},
        {"kind 99", std::string("\x63\x00\x00", 3), ProtocolError::UnknownKind},
        {"kind 255", "\xff", ProtocolError::UnknownKind},
        {"text", "GET / HTTP/1.1\r\n", ProtocolError::UnknownKind},
        {"a kind byte alone", "\x03", ProtocolError::WrongLength},
        {"an edit cut short", Cut(edit, 1), ProtocolError::WrongLength},
        {"an edit with a byte more", edit + "x", ProtocolError::WrongLength},
        {"an edit of file 0", WithByte(edit, 5, '\0'), ProtocolError::BadField},
        {"an edit of file 3", WithByte(edit, 5, '\x03'), ProtocolError::BadField},
        {"an ack cut short", Cut(EncodeAck({1, 2}), 1), ProtocolError::WrongLength},
        {"a refusal of reason 0", WithByte(EncodeRefusal({RefusalReason::TooFast, 0}), 1, 0),
         ProtocolError::BadField},
        {"a refusal of reason 200", WithByte(EncodeRefusal({RefusalReason::TooFast, 0}), 1, '\xc8'),
         ProtocolError::BadField},
        {"a town cut short", Cut(town, 1), ProtocolError::WrongLength},
        {"a town whose flag is 2", WithByte(town, 3, 2), ProtocolError::BadField},
        {"a town with a NUL cell", WithByte(town, 12, '\0'), ProtocolError::BadField},
        {"a town with level two's letter in level one", WithByte(town, 12, 'T'),
         ProtocolError::BadField},
        {"others' edit off the grid",
         WithByte(EncodeEdited({1, {LevelFileId::One, 1, 1, 'R'}}), 10, 41),
         ProtocolError::BadField},
        {"a join cut in its version", "\x01\x00", ProtocolError::BadString},
        {"a join without its name", Cut(join, 5), ProtocolError::BadString},
        {"a join's length past its end", WithByte(join, 3, '\x7f'), ProtocolError::BadString},
        {"a join with bytes after it", join + "?", ProtocolError::WrongLength},
        {"a join of an empty town", EncodeJoin({kProtocolVersion, "", "key", "name", "c"}),
         ProtocolError::BadString},
        {"a join with a town too long",
         EncodeJoin({kProtocolVersion, std::string(65, 'a'), "key", "n", "c"}),
         ProtocolError::BadString},
        {"a join with a key too long",
         EncodeJoin({kProtocolVersion, "t", std::string(65, 'a'), "n", "c"}),
         ProtocolError::BadString},
        {"a join with a name too long",
         EncodeJoin({kProtocolVersion, "t", "k", std::string(25, 'a'), "c"}),
         ProtocolError::BadString},
        {"an upper-case town", EncodeJoin({kProtocolVersion, "Town", "key", "n", "c"}),
         ProtocolError::BadString},
        {"a key with a slash", EncodeJoin({kProtocolVersion, "t", "k/../x", "n", "c"}),
         ProtocolError::BadString},
        {"a name of markup", EncodeJoin({kProtocolVersion, "t", "k", "<b>me</b>", "c"}),
         ProtocolError::BadString},
        {"a name with a newline", EncodeJoin({kProtocolVersion, "t", "k", "me\nyou", "c"}),
         ProtocolError::BadString},
        {"a name with an escape", EncodeJoin({kProtocolVersion, "t", "k", "me\x1b[2J", "c"}),
         ProtocolError::BadString},
        {"a name of UTF-8 bytes", EncodeJoin({kProtocolVersion, "t", "k", "caf\xc3\xa9", "c"}),
         ProtocolError::BadString},
        {"a name that is a space", EncodeJoin({kProtocolVersion, "t", "k", " ", "c"}),
         ProtocolError::BadString},
        {"a join that names no client", EncodeJoin({kProtocolVersion, "t", "k", "n", ""}),
         ProtocolError::BadString},
        {"a join without its client", Cut(join, 2), ProtocolError::BadString},
        {"a client id too long",
         EncodeJoin({kProtocolVersion, "t", "k", "n", std::string(kMaxClientIdBytes + 1, 'c')}),
         ProtocolError::BadString},
        {"an upper-case client id", EncodeJoin({kProtocolVersion, "t", "k", "n", "Cafe"}),
         ProtocolError::BadString},
        {"a new town cut short", Cut(create, 1), ProtocolError::WrongLength},
        {"a new town with a byte more", create + ".", ProtocolError::WrongLength},
        {"a new town with a NUL cell", WithByte(create, 3, '\0'), ProtocolError::BadField},
        {"a new town with level one's letter in level two", WithByte(create, 3 + 1600, 'R'),
         ProtocolError::BadField},
        {"a new town's keys cut short", Cut(created, 1), ProtocolError::BadString},
        {"a new town's keys with a byte more", created + "x", ProtocolError::WrongLength},
        {"a new town's id of markup", EncodeTownCreated({"<a>", "b", "w"}),
         ProtocolError::BadString},
        {"a new town without a watch key", EncodeTownCreated({"t", "b", ""}),
         ProtocolError::BadString},
        {"a new town's key too long", EncodeTownCreated({"t", std::string(65, 'b'), "w"}),
         ProtocolError::BadString},
        {"a refusal of reason 15", WithByte(EncodeRefusal({RefusalReason::TooFast, 0}), 1, '\x0f'),
         ProtocolError::BadField},
        {"kind 12", std::string("\x0c\x00", 2), ProtocolError::UnknownKind},
        {"a position cut short", Cut(position, 1), ProtocolError::WrongLength},
        {"a position with a byte more", position + "x", ProtocolError::WrongLength},
        {"a position far past the grid", EncodePosition({{100001, 0, 0}}), ProtocolError::BadField},
        {"a position far before the grid", EncodePosition({{0, -100001, 0}}),
         ProtocolError::BadField},
        {"a heading of a whole turn", EncodePosition({{0, 0, 36000}}), ProtocolError::BadField},
        {"a player of markup", EncodePlayer({1, "<img src=x>", 0, {}}), ProtocolError::BadString},
        {"a player with a control character", EncodePlayer({1, "Ann\x07", 0, {}}),
         ProtocolError::BadString},
        {"a player without a name", EncodePlayer({1, "", 0, {}}), ProtocolError::BadString},
        {"a player's name too long", EncodePlayer({1, std::string(25, 'a'), 0, {}}),
         ProtocolError::BadString},
        {"player 0", EncodePlayer({0, "Ann", 0, {}}), ProtocolError::BadField},
        {"a player off in the distance", EncodePlayer({1, "Ann", 0, {0, 100001, 0}}),
         ProtocolError::BadField},
        {"a player cut in its pose", Cut(EncodePlayer({1, "Ann", 0, {}}), 1),
         ProtocolError::WrongLength},
        {"a player with a byte more", EncodePlayer({1, "Ann", 0, {}}) + "x",
         ProtocolError::WrongLength},
        {"a left of player 0", EncodeLeft({0}), ProtocolError::BadField},
        {"a left cut short", Cut(EncodeLeft({3}), 1), ProtocolError::WrongLength},
    };
    for (const Case& c : cases) {
        Message got;
        EXPECT_EQ(Parse(c.bytes, got), c.error) << c.what;
    }
    Message got;
    EXPECT_EQ(ParseMessage(nullptr, 5, got), ProtocolError::Empty);
}

TEST(Protocol, EveryTruncationOfEveryKindIsRefused) {
    const std::string kinds[] = {
        EncodeJoin({kProtocolVersion, "town", "key", "name", "client"}),
        EncodeTown({kProtocolVersion, true, 1, SampleCells()}),
        EncodeEdit({1, {LevelFileId::One, 1, 1, 'R'}}),
        EncodeAck({1, 2}),
        EncodeEdited({1, {LevelFileId::Two, 2, 2, 'T'}}),
        EncodeRefusal({RefusalReason::OffGrid, 3}),
        EncodeCreateTown({kProtocolVersion, SampleCells()}),
        EncodeTownCreated({"town", "build", "watch"}),
        EncodePosition({{-1, 1, 1}}),
        EncodePlayer({7, "Bo", 0xffffff, {-1, 1, 1}}),
        EncodeLeft({7}),
    };
    for (const std::string& whole : kinds)
        for (size_t size = 0; size < whole.size(); ++size) {
            Message got;
            EXPECT_NE(Parse(whole.substr(0, size), got), ProtocolError::None)
                << "kind " << int(whole[0]) << " cut to " << size;
        }
}

TEST(Protocol, AnEditKeepsTheLevelFilesRules) {
    struct Case {
        CellEdit edit;
        bool ok;
        RefusalReason reason;
    } cases[] = {
        {{LevelFileId::One, 1, 1, 'R'}, true, {}},
        {{LevelFileId::One, 40, 40, 'P'}, true, {}},
        {{LevelFileId::One, 5, 5, kOpenCell}, true, {}},
        {{LevelFileId::Two, 9, 30, 'Z'}, true, {}},
        {{LevelFileId::One, 0, 1, 'R'}, false, RefusalReason::OffGrid},
        {{LevelFileId::One, 1, 0, 'R'}, false, RefusalReason::OffGrid},
        {{LevelFileId::One, 41, 1, 'R'}, false, RefusalReason::OffGrid},
        {{LevelFileId::Two, 1, 255, 'T'}, false, RefusalReason::OffGrid},
        {{LevelFileId::One, 1, 1, 'T'}, false, RefusalReason::WrongLetter}, // level two's
        {{LevelFileId::Two, 1, 1, 'R'}, false, RefusalReason::WrongLetter}, // level one's
        {{LevelFileId::One, 1, 1, ' '}, false, RefusalReason::WrongLetter},
        {{LevelFileId::One, 1, 1, '\0'}, false, RefusalReason::WrongLetter},
        {{LevelFileId::One, 1, 1, 'r'}, false, RefusalReason::WrongLetter},
        {{LevelFileId::Two, 1, 1, '\n'}, false, RefusalReason::WrongLetter},
    };
    for (const Case& c : cases) {
        const EditCheck check = CheckEdit(c.edit);
        EXPECT_EQ(check.ok, c.ok) << c.edit.letter << " at " << int(c.edit.column) << ","
                                  << int(c.edit.row);
        if (!c.ok) {
            EXPECT_EQ(check.reason, c.reason) << c.edit.letter;
        }
    }
}

TEST(Protocol, ATownsLevelsHoldOnlyTheirFilesPieces) {
    const LevelCells read = CellsOfLevelText("RT I\n.PxZ\n");
    const LevelCells one = TownLevelCells(read, LevelFileKind::One);
    const std::string text = TownLevelText(one);
    ASSERT_EQ(text.size(), 41u * 40u);
    EXPECT_EQ(text.substr(0, 41), "R..I" + std::string(36, '.') + "\n");
    EXPECT_EQ(text.substr(41, 41), ".P.." + std::string(36, '.') + "\n");
    EXPECT_TRUE(CellsOfLevelText(text) == one);

    TownCells cells = SampleCells();
    ApplyEdit(cells, {LevelFileId::Two, 3, 4, 'L'});
    EXPECT_EQ(cells.two.At(3, 4), 'L');
    EXPECT_EQ(cells.one.At(3, 4), kOpenCell);
}

} // namespace
