// The town server's parts that need no server: its command line, the
// store's records of a town, its random names and hashed keys.
#include "server/ServerOptions.h"
#include "server/TownRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The words are taken by value, because argv needs writable characters that live through the call.
// The program name goes in before the pointers are gathered, as an insertion moves the strings
// they point to.
bool Parse(std::vector<std::string> words, ServerCommandLine& line, std::string& error) {
    words.insert(words.begin(), "tolvara-server");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return ParseServerCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

TEST(ServerCommandLine, OptionsAreReadAndWrongOnesNamed) {
    ServerCommandLine line;
    std::string error;
    // Both ways of giving a value are covered, "--nats=value" and "--listen value". The brackets
    // of an IPv6 address only part it from the port: "[::1]:9000" is read as host "::1" and port
    // 9000. A repeated --origin adds to the list instead of replacing it.
    ASSERT_TRUE(Parse({"--listen", "[::1]:9000", "--nats=nats://127.0.0.1:1", "--origin",
                       "https://a.example", "--origin", "https://b.example", "--replicas", "3",
                       "--edits-per-second", "5", "--join-timeout", "0.5", "--send-timeout",
                       "2.5"},
                      line, error))
        << error;
    EXPECT_EQ(line.command, ServerCommand::Serve);
    EXPECT_EQ(line.options.listenHost, "::1");
    EXPECT_EQ(line.options.listenPort, 9000);
    EXPECT_EQ(line.options.natsUrl, "nats://127.0.0.1:1");
    EXPECT_EQ(line.options.origins.size(), 2u);
    EXPECT_EQ(line.options.replicas, 3);
    EXPECT_DOUBLE_EQ(line.options.editsPerSecond, 5);
    EXPECT_DOUBLE_EQ(line.options.joinSeconds, 0.5);
    EXPECT_DOUBLE_EQ(line.options.sendSeconds, 2.5);
    EXPECT_FALSE(line.options.allowCreate); // no new towns unless asked for

    // Each parse gets a fresh ServerCommandLine, so that nothing set by an earlier one can make a
    // check pass.
    ServerCommandLine making;
    ASSERT_TRUE(Parse({"--allow-create", "--towns-per-connection", "3", "--towns-per-second",
                       "0.25"},
                      making, error))
        << error;
    // The option is a bare flag; with a value, as in "--allow-create=yes", it is refused among the
    // wrong ones below.
    EXPECT_TRUE(making.options.allowCreate);
    EXPECT_EQ(making.options.townsPerConnection, 3);
    EXPECT_DOUBLE_EQ(making.options.townsPerSecond, 0.25);

    ServerCommandLine create;
    ASSERT_TRUE(Parse({"create-town", "--nats", "nats://x:1", "a.dat", "b.dat"}, create, error));
    EXPECT_EQ(create.command, ServerCommand::CreateTown);
    // The words that belong to no option are the level files, kept in the order given: level one,
    // then level two.
    EXPECT_EQ(create.levelFiles, (std::vector<std::string>{"a.dat", "b.dat"}));

    // Each row breaks one rule: a value that is missing, a port above 65535, an address without a
    // host, a number with letters after it, a value out of range. The text to find is only a part
    // of the message.
    struct Case {
        std::vector<std::string> words;
        const char* named; // what the error must name
    } wrong[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--listen"}, "needs a value"},
        {{"--listen", "127.0.0.1:70000"}, "--listen"},
        {{"--listen", ":80"}, "--listen"},
        {{"--replicas", "0"}, "--replicas"},
        {{"--replicas", "3x"}, "--replicas"},
        {{"--edits-per-second", "nan"}, "--edits-per-second"},
        {{"--send-queue", "-1"}, "--send-queue"},
        {{"--send-timeout", "0"}, "--send-timeout"},
        {{"--origin", ""}, "--origin"},
        {{"--towns-per-connection", "0"}, "--towns-per-connection"},
        {{"--towns-per-second", "0"}, "--towns-per-second"},
        {{"--allow-create=yes"}, "unknown option --allow-create"},
        {{"stray"}, "unknown argument 'stray'"},
        {{"create-town", "only-one.dat"}, "two level files"},
    };
    for (const Case& c : wrong) {
        ServerCommandLine ignored;
        std::string message;
        EXPECT_FALSE(Parse(c.words, ignored, message)) << c.named;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
}

TownSnapshot SampleSnapshot() {
    TownSnapshot snapshot;
    snapshot.buildKey = HashKey("build");
    snapshot.watchKey = HashKey("watch");
    // All eight bytes differ, so a byte lost or swapped in the record changes the number read
    // back.
    snapshot.covers = 0x1122334455667788ull;
    snapshot.cells.one = TownLevelCells(LevelCells{}, LevelFileKind::One);
    snapshot.cells.two = TownLevelCells(LevelCells{}, LevelFileKind::Two);
    // The two levels get different letters in different cells, so a record that mixed them up
    // would not compare equal.
    snapshot.cells.one.Set(4, 5, 'B');
    snapshot.cells.two.Set(6, 7, 'L');
    return snapshot;
}

TEST(TownRecords, RecordsReadBackAndDamagedOnesAreNone) {
    const std::string bytes = EncodeSnapshot(SampleSnapshot());
    const auto read = ParseSnapshot(bytes);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->cells == SampleSnapshot().cells);
    EXPECT_EQ(read->covers, 0x1122334455667788ull);
    EXPECT_TRUE(SameHash(read->buildKey, HashKey("build")));
    // The two keys were hashed from different words; equal hashes here would mean that one had
    // been read in place of the other.
    EXPECT_FALSE(SameHash(read->buildKey, read->watchKey));

    std::string cut = bytes.substr(0, bytes.size() - 1);
    std::string otherFormat = bytes;
    otherFormat[0] = 2;
    std::string badCell = bytes;
    // The first cell comes after 1 byte of format, 64 bytes of the two key hashes and 8 bytes of
    // covers, at offset 73.
    badCell[1 + 64 + 8] = 'T'; // level two's letter in level one's first cell
    // The length must match exactly: one byte too few and one too many are both refused, as is an
    // empty record.
    for (const std::string& damaged : {std::string(), cut, bytes + "x", otherFormat, badCell})
        EXPECT_FALSE(ParseSnapshot(damaged)) << damaged.size() << " bytes";

    // 40 is the highest coordinate taken; a damaged record below holds 0x29, which is 41, and is
    // refused.
    const CellEdit edit{LevelFileId::Two, 40, 40, 'Z'};
    const auto back = ParseEditRecord(EncodeEditRecord(edit));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->letter, 'Z');
    EXPECT_EQ(back->column, 40);
    // In turn: empty, no letter, another format, no such level file, a coordinate of 41, a letter
    // that level one does not take, and a byte too many. A letter from A to F straight after \x01
    // would be read as part of the hex escape; R and T are not hex digits.
    const std::string damagedEdits[] = {
        "", std::string("\x01\x01\x01\x01", 4), std::string("\x02\x01\x01\x01R", 5),
        std::string("\x01\x03\x01\x01R", 5), std::string("\x01\x01\x29\x01R", 5),
        std::string("\x01\x01\x01\x01T", 5), std::string("\x01\x01\x01\x01R!", 6)};
    for (const std::string& damaged : damagedEdits)
        EXPECT_FALSE(ParseEditRecord(damaged)) << damaged.size() << " bytes";
}

TEST(TownRecords, IdsAndKeysAreRandomAndLogsShowLittleOfThem) {
    std::set<std::string> tokens;
    for (int n = 0; n < 100; ++n) {
        const std::string token = RandomToken();
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        tokens.insert(token);
    }
    // The set drops duplicates, so 100 entries mean that no two tokens were alike.
    EXPECT_EQ(tokens.size(), 100u);
    // The log name is the first 6 of the id's 32 characters.
    EXPECT_EQ(TownLogName("0123456789abcdef0123456789abcdef"), "012345");
}

} // namespace
