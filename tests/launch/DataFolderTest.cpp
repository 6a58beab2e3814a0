// The search for the Data folder: the places in the order they count, which
// folders will do and why the others will not, the first usable one winning,
// the message naming every place, and the change into the folder that holds
// the Data folder.
#include "launch/DataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Checks the search for the game's data in three stages: listing the candidate places from given
// settings, judging real folders on disk, and moving the process into the folder that holds the
// chosen one. The listing tests use made-up paths and compare one line of text per place. The disk
// tests share a fixture that builds a scratch tree and restores the working directory, which
// belongs to the whole process and would otherwise leak from one test into the next.
static std::string Describe(const std::vector<DataPlace>& places) {
    std::string text;
    for (const DataPlace& place : places)
        text += place.folder + " (" + place.origin + ")\n";
    return text;
}

// Covers how the places are joined, cleaned and stripped of repeats. From /opt/game/bin the
// relative ../share/tolvara/Data gives /opt/game/share/tolvara/Data; from /usr/bin it gives
// /usr/share/tolvara/Data, the same as the fixed installed folder, so one line is expected. When
// two places coincide the earlier one keeps its origin: /opt/t/Data stays "working directory"
// although it is also beside the program.
TEST(DataPlaces, ComeInTheirOrderOnceEachAndAbsolute) {
    struct Case {
        const char* name;
        // Filled by position in the cases, so the order of DataSearch's members matters: --data,
        // TOLVARA_DATA, working folder, program's folder, installed folder relative to the
        // program, fixed installed folder. The player's own copy is left unset.
        DataSearch search;
        const char* expected;
    } cases[] = {
        {"every place",
         {"/a/Data", "/b/Data", "/w", "/opt/game/bin", "../share/tolvara/Data",
          "/usr/share/tolvara/Data"},
         "/a/Data (--data)\n/b/Data (TOLVARA_DATA)\n/w/Data (working directory)\n"
         "/opt/game/bin/Data (beside the program)\n/opt/game/share/tolvara/Data (installed)\n"
         "/usr/share/tolvara/Data (installed)\n"},
        {"installed where it was built for: listed once",
         {std::nullopt, std::nullopt, "/home/p", "/usr/bin", "../share/tolvara/Data",
          "/usr/share/tolvara/Data"},
         "/home/p/Data (working directory)\n/usr/bin/Data (beside the program)\n"
         "/usr/share/tolvara/Data (installed)\n"},
        {"started in the program's folder: its Data listed once",
         {std::nullopt, std::nullopt, "/opt/t", "/opt/t", "", "/usr/share/tolvara/Data"},
         "/opt/t/Data (working directory)\n/usr/share/tolvara/Data (installed)\n"},
        {"unknown executable: only the installed folder",
         {std::nullopt, std::nullopt, "/w", "", "../share/tolvara/Data",
          "/usr/local/share/tolvara/Data"},
         "/w/Data (working directory)\n/usr/local/share/tolvara/Data (installed)\n"},
        {"empty settings are left out",
         {"", "", "/w", "", "", ""},
         "/w/Data (working directory)\n"},
        {"relative folders are taken from the working directory",
         {"../levels/Data", "Data", "/home/p/game", "", "", ""},
         "/home/p/levels/Data (--data)\n/home/p/game/Data (TOLVARA_DATA)\n"},
        {"dots and trailing separators are dropped",
         {"/a/./b/../Data/", "/c/Data/.", "/w/", "", "", ""},
         "/a/Data (--data)\n/c/Data (TOLVARA_DATA)\n/w/Data (working directory)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ListDataPlaces(c.search)), c.expected) << c.name;
}

// A search with every place but --data and TOLVARA_DATA set.
static DataSearch SearchOfEveryFoundPlace() {
    DataSearch search;
    search.workingFolder = "/w";
    search.executableFolder = "/opt/game/bin";
    // Together with the relative path on the next line this leads to /opt/game/share/tolvara/Data,
    // which differs from the fixed installed folder, so both stay in the list.
    search.installedFromExecutable = "../share/tolvara/Data";
    search.installedFolder = "/usr/share/tolvara/Data";
    search.playerCopy = "/home/p/.local/share/tolvara/Data";
    return search;
}

TEST(DataPlaces, ThePlayersOwnCopyComesBeforeTheInstalledFolders) {
    EXPECT_EQ(Describe(ListDataPlaces(SearchOfEveryFoundPlace())),
              "/w/Data (working directory)\n/home/p/.local/share/tolvara/Data (your own copy)\n"
              "/opt/game/bin/Data (beside the program)\n"
              "/opt/game/share/tolvara/Data (installed)\n/usr/share/tolvara/Data (installed)\n");
}

// The search takes its places in the order of the table --help reads.
TEST(DataPlaces, ComeInTheOrderOfTheTableHelpReads) {
    // The two places the helper leaves out are added, so that each step of the table has a place
    // to match.
    DataSearch search = SearchOfEveryFoundPlace();
    search.option = "/a/Data";
    search.environment = "/b/Data";
    // The installed folder is looked for in two places, one step.
    std::vector<std::string> listed, expected;
    for (const DataPlace& place : ListDataPlaces(search))
        listed.push_back(place.origin);
    // std::unique merges neighbours only. The two installed places fold into one because they
    // stand side by side; if another place came between them, the origin would remain twice and
    // the comparison would fail.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (const DataSearchStep& step : kDataSearchSteps)
        expected.push_back(step.origin);
    EXPECT_EQ(listed, expected);
}

// A scratch folder, and the working directory put back afterwards.
class DataFolderOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tolvara-data-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Symlinks in the path of the scratch folder are resolved at once, because later checks
        // compare it with the working directory the system reports, which has none.
        root = fs::canonical(pattern);
        savedWorkingFolder = fs::current_path();
    }
    void TearDown() override {
        // Has to come before the removal, as a test may have left the process inside the scratch
        // folder.
        fs::current_path(savedWorkingFolder);
        fs::remove_all(root);
    }

    // A folder under the root, with a Level.dat in it when asked.
    fs::path MakeFolder(const std::string& relative, bool withLevel) {
        fs::path folder = root / relative;
        fs::create_directories(folder);
        if (withLevel)
            std::ofstream(folder / "Level.dat") << "level\n";
        return folder;
    }

    fs::path root;
    fs::path savedWorkingFolder;
};

TEST_F(DataFolderOnDisk, TellsWhyAFolderWillNotDo) {
    MakeFolder("good/Data", true);
    MakeFolder("empty/Data", false);
    // Level.dat is itself the last folder made here, so the name exists but is not a file.
    MakeFolder("levelIsAFolder/Data/Level.dat", false);
    MakeFolder("levels", true);
    MakeFolder("real/stuff", true);
    fs::create_directories(root / "linked");
    fs::create_symlink(root / "real/stuff", root / "linked/Data"); // called Data where given
    fs::create_symlink(root / "good/Data", root / "shortcut");     // called Data once followed
    std::ofstream(root / "file") << "not a folder\n";
    // The cases hold names only. Some of the folders are made below the table, which works because
    // the disk is not looked at until the loop. An empty problem means that the folder will do.
    struct Case {
        const char* folder;
        const char* problem;
    } cases[] = {
        {"good/Data", ""},
        {"linked/Data", ""},
        {"shortcut", ""},
        {"missing/Data", "no such folder"},
        {"file", "not a folder"},
        {"empty/Data", "no Level.dat in it"},
        {"levelIsAFolder/Data", "Level.dat in it: not a regular file (a directory)"},
        {"fifo/Data", "Level.dat in it: not a regular file (a FIFO)"},
        {"device/Data", "Level.dat in it: not a regular file (a character device)"},
        {"loop/Data", "a symlink loop"},
        {"loopInside/Data", "Level.dat in it: a symlink loop"},
        {"file/Data", "a part of the path is not a folder"},
        {"levels", "holds Level.dat but is not named Data"},
        {"real/stuff", "holds Level.dat but is not named Data"},
    };
    MakeFolder("fifo/Data", false);
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here. The kind of
    // file has to be found out before any such open, or this test would hang.
    ASSERT_EQ(mkfifo((root / "fifo/Data/Level.dat").c_str(), 0644), 0);
    MakeFolder("device/Data", false);
    // The expected answer names a character device and not a link, so the link is followed before
    // the kind of file is judged.
    fs::create_symlink("/dev/zero", root / "device/Data/Level.dat");
    fs::create_directories(root / "loop");
    // A link that points to itself can never be resolved. Here the Data folder is the loop; two
    // lines below it is the Level.dat inside a real Data folder.
    fs::create_symlink(root / "loop/Data", root / "loop/Data");
    MakeFolder("loopInside/Data", false);
    fs::create_symlink(root / "loopInside/Data/Level.dat", root / "loopInside/Data/Level.dat");
    for (const Case& c : cases)
        EXPECT_EQ(DataFolderProblem((root / c.folder).string()), c.problem) << c.folder;
    // No such folder is made: the path alone is longer than the system accepts, and that must be
    // told apart from a missing folder.
    EXPECT_EQ(DataFolderProblem("/" + std::string(5000, 'd') + "/Data"), "the path is too long");
}

TEST_F(DataFolderOnDisk, AFolderThatCannotBeEnteredOrReadSaysPermissionDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "run as root, which every permission lets through";
    MakeFolder("locked/inner/Data", true);
    MakeFolder("closed/Data", true);
    // Without search permission on the outer folder not even the existence of the inner one can be
    // learned, so the answer must not be "no such folder". The permissions are taken away last, as
    // the tree could not be built under a locked folder.
    fs::permissions(root / "locked", fs::perms::none);
    fs::permissions(root / "closed/Data/Level.dat", fs::perms::none);
    EXPECT_EQ(DataFolderProblem((root / "locked/inner/Data").string()), "permission denied");
    EXPECT_EQ(DataFolderProblem((root / "closed/Data").string()),
              "Level.dat in it: permission denied");
    // TearDown could not remove what lies inside a locked folder. The closed Level.dat needs no
    // such care, since deleting a file asks for permission on its folder and not on the file.
    fs::permissions(root / "locked", fs::perms::owner_all);
}

TEST_F(DataFolderOnDisk, TheFirstUsablePlaceWinsAndTheMessageNamesEveryPlaceTried) {
    std::string empty = MakeFolder("empty/Data", false).string();
    std::string second = MakeFolder("second/Data", true).string();
    std::string third = MakeFolder("third/Data", true).string();
    std::vector<DataPlace> places = {
        {empty, "working directory"}, {second, "beside the program"}, {third, "installed"}};
    std::optional<DataPlace> found = FindDataFolder(places);
    ASSERT_TRUE(found);
    // The third place would do as well, so this shows that the order decides and that the search
    // passes over the unusable first place.
    EXPECT_EQ(found->folder, second);
    EXPECT_EQ(found->origin, "beside the program");

    std::vector<DataPlace> none = {{empty, "installed"},
                                   {(root / "missing/Data").string(), "working directory"}};
    EXPECT_FALSE(FindDataFolder(none));
    EXPECT_FALSE(FindDataFolder({}));
    std::string message = DataNotFoundMessage(none);
    EXPECT_NE(message.find("Level.dat"), std::string::npos) << message;
    // Each place tried gets a line of its own: two spaces, the folder, its origin in brackets and
    // the reason it was refused.
    EXPECT_NE(message.find("  " + empty + " (installed): no Level.dat in it\n"), std::string::npos)
        << message;
    EXPECT_NE(message.find("  " + (root / "missing/Data").string() +
                           " (working directory): no such folder\n"),
              std::string::npos)
        << message;
}

TEST_F(DataFolderOnDisk, AFolderThePlayerNamesIsUsedOrNoneIs) {
    const std::string usable = MakeFolder("usable/Data", true).string();
    // The name holds a line break on purpose. The message must show it as a backslash and an n, or
    // the rest of the name would look like a separate line of output.
    const std::string typo = (root / "typo\nError: fake").string();
    for (const char* origin :
         {"--data", "TOLVARA_DATA", "the setting data at /home/p/.config/tolvara/tolvara.conf:3"}) {
        SCOPED_TRACE(origin);
        // The true marks a place the player named. When such a place is unusable the search ends
        // there, even though the next place in the list would do.
        const std::vector<DataPlace> places = {{typo, origin, true}, {usable, "working directory"}};
        EXPECT_FALSE(FindDataFolder(places)) << "no fall back to the working directory";
        const std::string message = DataNotFoundMessage(places);
        EXPECT_EQ(message, "Cannot use the Data folder named by " + std::string(origin) + ": " +
                               root.string() + "/typo\\nError: fake: no such folder\n" +
                               "Name a folder called Data that holds Level.dat, or leave " +
                               origin + " out to let the game look for one.");
        // The message keeps to the named folder; listing the working directory would suggest that
        // it had been considered.
        EXPECT_EQ(message.find(usable), std::string::npos) << message;
    }
    // A usable named folder is taken as before.
    const std::vector<DataPlace> good = {{usable, "--data", true}, {typo, "working directory"}};
    ASSERT_TRUE(FindDataFolder(good));
    EXPECT_EQ(FindDataFolder(good)->folder, usable);
}

TEST_F(DataFolderOnDisk, StartsInTheFolderThatHoldsTheDataFolder) {
    MakeFolder("install/share/Data", true);
    MakeFolder("real/stuff", true);
    fs::create_symlink(root / "real/stuff", root / "Data");
    fs::create_symlink(root / "install/share/Data", root / "shortcut");
    struct Case {
        const char* given;
        // The game later opens its files relative to the parent of Data. For a link called Data
        // that parent is where the link stands; for a link with another name, such as shortcut, it
        // is the parent of the link's target, because no Data can be found beside the link.
        fs::path workingFolder;
    } cases[] = {
        {"install/share/Data", root / "install/share"},
        {"install/share/Data/", root / "install/share"},
        {"Data", root},                       // a link called Data: its own folder
        {"shortcut", root / "install/share"}, // a link to a Data folder: the target's
    };
    for (const Case& c : cases) {
        // Each case starts from the root folder, so that a change made by the case before it
        // cannot pass for its own.
        fs::current_path("/");
        EXPECT_EQ(EnterDataFolder((root / c.given).string()), "") << c.given;
        EXPECT_EQ(fs::current_path(), c.workingFolder) << c.given;
        // A relative path, so it holds only if the change of folder took effect and Data can be
        // reached by that name from there.
        EXPECT_TRUE(fs::is_regular_file("Data/Level.dat")) << c.given;
    }
}

TEST_F(DataFolderOnDisk, DoesNotStartBesideAFolderThatWillNotDo) {
    std::string levels = MakeFolder("levels", true).string();
    std::string empty = MakeFolder("empty/Data", false).string();
    fs::current_path("/");
    // This folder does hold a Level.dat, so its name alone is the fault. EnterDataFolder words its
    // faults differently from DataFolderProblem, which says "holds Level.dat but is not named
    // Data" of a folder like this.
    EXPECT_EQ(EnterDataFolder(levels), levels + " is not called Data");
    EXPECT_EQ(EnterDataFolder(empty), (root / "empty").string() + "/Data holds no Level.dat");
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
    fs::path folder = ExecutableFolder();
    EXPECT_TRUE(folder.is_absolute()) << folder;
    // test_launch is the file name of this test program; if the build gives it another name, this
    // line must follow.
    EXPECT_TRUE(fs::is_regular_file(folder / "test_launch")) << folder;
}
