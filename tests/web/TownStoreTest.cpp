// Where the page's town comes from and where it is kept (web/TownStore), on
// real files: the link before the saved town before the shipped one, a bad
// link or saved pair refused with the desktop's message and the shipped town
// opened, the saved town never touched by a link, and keeping and forgetting
// a town.
#include "offscreen/DataFolders.h"
#include "platform/Files.h"
#include "web/TownStore.h"
#include "world/Levels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::string bytes;
    const std::string reason = ReadRegularFile(path, 4 * kLevelByteLimit, bytes);
    return reason.empty() ? bytes : "(" + reason + ")";
}

// A 40 x 40 level of '.' with cells set, rows and columns from 1.
std::string LevelWith(std::initializer_list<std::pair<int, int>> cells, char letter) {
    std::string rows[40];
    for (std::string& row : rows)
        row = std::string(40, '.');
    for (const auto& [column, row] : cells)
        rows[row - 1][static_cast<size_t>(column - 1)] = letter;
    std::string text;
    for (const std::string& row : rows)
        text += row + "\r\n";
    return text;
}

// Three towns told apart by their first cell.
const std::string kShipped[2] = {UniformLevel('.'), UniformLevel('.')};
const std::string kSaved[2] = {UniformLevel('R'), UniformLevel('T')};
const std::string kLinked[2] = {LevelWith({{1, 1}}, 'B'), LevelWith({{1, 1}, {2, 1}}, 'L')};
const std::string kTooLong = std::string(kLevelByteLimit + 1, 'R');

// A play folder with the shipped pair, a link folder and a storage folder.
struct Folders {
    TempDir root;
    std::string play = root.Path() + "/play";
    std::string link = root.Path() + "/link";
    std::string saved = root.Path() + "/saved";
    Folders() {
        for (const std::string& folder : {play, link, saved})
            fs::create_directory(folder);
        Put(play, kShipped);
    }
    static void Put(const std::string& folder, const std::string (&pair)[2]) {
        for (int n = 0; n < 2; ++n)
            ASSERT_EQ(WriteFileReplacing(folder + "/" + town::kLevelFileNames[n], pair[n]), "");
    }
    bool Holds(const std::string& folder, const std::string (&pair)[2]) const {
        return Read(folder + "/Level.dat") == pair[0] && Read(folder + "/Level2.dat") == pair[1];
    }
};

TEST(TownStore, ReadsAPairAsTheDesktopReadsALevelItEdits) {
    struct Case {
        const char* name;
        std::string one, two; // "" for no file; "/" for a folder in its place
        const char* problem;  // in the reason; nullptr: read well
    };
    const Case kCases[] = {
        {"two level files", kSaved[0], kSaved[1], nullptr},
        {"empty files and odd bytes", "", std::string("\0\xff\r", 3), nullptr},
        {"a file of exactly 1 MiB", std::string(kLevelByteLimit, 'P'), "T", nullptr},
        {"Level.dat over 1 MiB", kTooLong, "T", "Level.dat: larger than the game edits"},
        {"Level2.dat over 1 MiB", "R", kTooLong, "Level2.dat: larger than the game edits"},
        {"no Level2.dat", "R", "-", "Level2.dat"},
        {"a folder for Level.dat", "/", "T", "Level.dat: not a regular file (a directory)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string* contents[2] = {&c.one, &c.two};
        for (int n = 0; n < 2; ++n) {
            const std::string path = folder.Path() + "/" + town::kLevelFileNames[n];
            if (*contents[n] == "/")
                fs::create_directory(path);
            else if (*contents[n] != "-")
                folder.Write(town::kLevelFileNames[n], *contents[n]);
        }
        town::LevelPair pair;
        const std::string reason = town::ReadLevelPair(folder.Path(), pair);
        if (c.problem == nullptr) {
            EXPECT_EQ(reason, "");
            EXPECT_EQ(pair.bytes[0], c.one);
            EXPECT_EQ(pair.bytes[1], c.two);
        } else {
            EXPECT_NE(reason.find(c.problem), std::string::npos) << reason;
        }
    }
}

TEST(TownStore, ALoadedPairIsCheckedAsTolvaraLevelChecksIt) {
    const std::string open = LevelWith({}, '.');
    const std::string ring =
        LevelWith({{2, 2}, {3, 2}, {4, 2}, {2, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}, 'R');
    const std::string upper = LevelWith({{5, 5}}, 'T');
    struct Case {
        const char* name;
        std::string one, two;
        const char* refusal;  // in the refusal; nullptr: it plays
        const char* findings; // in the findings shown when it plays; "" for none
    };
    const Case kCases[] = {
        {"a clean pair", open, upper, nullptr, ""},
        {"hello", "hello", upper,
         "not a level file as the game reads one: Level.dat:1:1: 'h' means nothing in Level.dat",
         nullptr},
        {"binary bytes", open, std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "Level2.dat:1:1: byte 0x89 means nothing in Level2.dat", nullptr},
        {"the files swapped", upper, open, "Level.dat:5:5: 'T'", nullptr},
        {"39 lines", open.substr(0, 39 * 42), upper, "Level.dat:40: file has 39 lines", nullptr},
        {"cells no one reaches", ring, upper, nullptr,
         "Level.dat:3:3: 1 open cell (row 3, column 3) cannot be reached from the start"},
        {"a short line", "R\r\n" + open.substr(42), upper, nullptr,
         "Level.dat:1:2: line has 1 characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.Write("Level.dat", c.one);
        folder.Write("Level2.dat", c.two);
        town::LevelPair pair;
        const town::PairCheck check = town::CheckLevelPair(folder.Path(), pair);
        if (c.refusal == nullptr) {
            EXPECT_EQ(check.refusal, "");
            EXPECT_NE(check.findings.find(c.findings), std::string::npos) << check.findings;
            EXPECT_EQ(check.findings.empty(), std::string(c.findings).empty()) << check.findings;
        } else {
            EXPECT_NE(check.refusal.find(c.refusal), std::string::npos) << check.refusal;
        }
    }
}

TEST(TownStore, OpensTheLinkElseTheSavedTownElseTheShippedOne) {
    enum Pair { None, Saved, Linked, Bad };
    struct Case {
        const char* name;
        town::LinkState link;
        Pair inLink, inSaved;
        town::TownSource source;
        const std::string (*opened)[2];
        const char* problem; // nullptr: none
    };
    const Case kCases[] = {
        {"nothing saved, no link", town::LinkState::None, None, None, town::TownSource::Shipped,
         &kShipped, nullptr},
        {"a saved town", town::LinkState::None, None, Saved, town::TownSource::Saved, &kSaved,
         nullptr},
        {"a link over a saved town", town::LinkState::Unpacked, Linked, Saved,
         town::TownSource::Link, &kLinked, nullptr},
        {"a link, nothing saved", town::LinkState::Unpacked, Linked, None, town::TownSource::Link,
         &kLinked, nullptr},
        {"a broken link opens the shipped town, not the saved one", town::LinkState::Broken, None,
         Saved, town::TownSource::Shipped, &kShipped, nullptr},
        {"a link with a file too long", town::LinkState::Unpacked, Bad, Saved,
         town::TownSource::Shipped, &kShipped, "Level.dat: larger than the game edits"},
        {"a saved town with a file too long", town::LinkState::None, None, Bad,
         town::TownSource::Shipped, &kShipped, "Level.dat: larger than the game edits"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        const std::string bad[2] = {kTooLong, "T"};
        auto fill = [&](const std::string& folder, Pair pair) {
            if (pair == Saved)
                Folders::Put(folder, kSaved);
            else if (pair == Linked)
                Folders::Put(folder, kLinked);
            else if (pair == Bad)
                Folders::Put(folder, bad);
        };
        fill(folders.link, c.inLink);
        fill(folders.saved, c.inSaved);

        const town::TownChoice choice =
            town::ChooseTown(folders.play, c.link, folders.link, folders.saved);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_TRUE(folders.Holds(folders.play, *c.opened))
            << Read(folders.play + "/Level.dat").substr(0, 10);
        if (c.problem == nullptr) {
            EXPECT_EQ(choice.problem, "");
        } else {
            EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
        }
        // The saved town is as it was, whatever was opened.
        if (c.inSaved == Saved) {
            EXPECT_TRUE(folders.Holds(folders.saved, kSaved));
        }
        EXPECT_FALSE(fs::exists(folders.play + "/Level.dat.tmp"));
    }
}

// A link is anyone's pair: it opens only as Load would play it, with the
// checker's findings, and is refused (the shipped town opens, the saved one
// untouched) where Load refuses.
TEST(TownStore, ALinksTownIsCheckedAsALoadedPairIs) {
    const std::string open = LevelWith({}, '.');
    const std::string upper = LevelWith({{5, 5}}, 'T');
    std::string binary(4096, '\0');
    for (size_t n = 0; n < binary.size(); ++n)
        binary[n] = static_cast<char>((n * 151 + 7) & 0xff);
    std::string lines, emptyLines;
    for (int n = 0; n < 500000; ++n) {
        lines += "R\n";
        emptyLines += "\n";
    }
    // The start cell (40, 19, at the east edge) walled in.
    const std::string walledIn = LevelWith({{39, 19}, {40, 18}, {40, 20}}, 'R');
    struct Case {
        const char* name;
        std::string one, two;
        const char* refusal;  // in the problem; nullptr: the link's town opens
        const char* findings; // in the findings shown when it opens
    };
    const Case kCases[] = {
        {"binary bytes", binary, binary, "Level.dat:1:1: byte 0x07 means nothing in Level.dat",
         nullptr},
        {"1 MiB of NULs", std::string(kLevelByteLimit, '\0'), upper,
         "Level.dat:1:1: byte 0x00 means nothing in Level.dat", nullptr},
        {"the pair swapped", upper, open, "Level.dat:5:5: 'T'", nullptr},
        {"empty files", "", "", "Level.dat:1: file is empty", nullptr},
        {"half a million lines", lines, upper, "Level.dat:41: file has 500000 lines", nullptr},
        // Lines past row 40 with nothing on them change nothing: an empty town.
        {"half a million empty lines", emptyLines, upper, nullptr,
         "Level.dat:1:1: line has 0 characters"},
        {"1 MiB on one line", std::string(kLevelByteLimit, 'R'), upper,
         "Level.dat:2: file has 1 lines", nullptr},
        {"a start walled in", walledIn, upper, nullptr, "cannot be reached from the start"},
        {"a clean pair", open, upper, nullptr, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        Folders::Put(folders.saved, kSaved);
        const std::string pair[2] = {c.one, c.two};
        Folders::Put(folders.link, pair);
        const town::TownChoice choice =
            town::ChooseTown(folders.play, town::LinkState::Unpacked, folders.link, folders.saved);
        if (c.refusal != nullptr) {
            EXPECT_EQ(choice.source, town::TownSource::Shipped);
            EXPECT_NE(choice.problem.find("not a level file as the game reads one: "),
                      std::string::npos)
                << choice.problem;
            EXPECT_NE(choice.problem.find(c.refusal), std::string::npos) << choice.problem;
            EXPECT_EQ(choice.findings, "");
            EXPECT_TRUE(folders.Holds(folders.play, kShipped));
        } else {
            EXPECT_EQ(choice.source, town::TownSource::Link);
            EXPECT_EQ(choice.problem, "");
            EXPECT_NE(choice.findings.find(c.findings), std::string::npos) << choice.findings;
            EXPECT_EQ(choice.findings.empty(), std::string(c.findings).empty());
            EXPECT_TRUE(folders.Holds(folders.play, pair));
        }
        EXPECT_TRUE(folders.Holds(folders.saved, kSaved));
    }
}

TEST(TownStore, AKeptTownOpensNextTimeUntilForgotten) {
    Folders folders;
    // The game saved an edit into the play folder; the page keeps the pair.
    Folders::Put(folders.play, kLinked);
    ASSERT_EQ(town::KeepTown(folders.play, folders.saved), "");
    EXPECT_TRUE(folders.Holds(folders.saved, kLinked));

    // The next visit: the shipped town first, then the saved one over it.
    Folders::Put(folders.play, kShipped);
    EXPECT_EQ(
        town::ChooseTown(folders.play, town::LinkState::None, folders.link, folders.saved).source,
        town::TownSource::Saved);
    EXPECT_TRUE(folders.Holds(folders.play, kLinked));

    ASSERT_EQ(town::ForgetTown(folders.saved), "");
    EXPECT_FALSE(town::HoldsLevelFiles(folders.saved));
    EXPECT_EQ(town::ForgetTown(folders.saved), ""); // nothing left to forget is no fault
    Folders::Put(folders.play, kShipped);
    EXPECT_EQ(
        town::ChooseTown(folders.play, town::LinkState::None, folders.link, folders.saved).source,
        town::TownSource::Shipped);
    EXPECT_TRUE(folders.Holds(folders.play, kShipped));
}

TEST(TownStore, APairThatCannotBeWrittenLeavesNeitherFile) {
    Folders folders;
    // Level2.dat's place is taken by a folder: nothing is put in place.
    fs::remove(folders.saved + "/Level2.dat");
    fs::create_directory(folders.saved + "/Level2.dat");
    const std::string reason = town::KeepTown(folders.play, folders.saved);
    EXPECT_NE(reason.find("Level2.dat"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(folders.saved + "/Level.dat"));
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.saved))
        EXPECT_EQ(entry.path().filename(), "Level2.dat");
}

} // namespace
