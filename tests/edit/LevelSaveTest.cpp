// Ctrl+S writes both level files byte for byte as they were but for the
// edited cells, keeps the first save's old files as .bak, goes to the
// player's own copy when the Data folder cannot be written, and never tears,
// truncates or loses a file: every failure leaves the old files and the
// edits in the game, and says why. Unsaved edits are kept beside the files
// when the game ends.
#include "edit/EditMode.h"
#include "launch/DataFolder.h"
#include "game/GameRuntime.h"
#include "edit/LevelSave.h"
#include "platform/SaveJournal.h"
#include "platform/SavedFiles.h"
#include "gfx/WorldLists.h"
#include "offscreen/DataFolders.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "tests/support/GLTest.h"
#include "tests/support/KeyPresses.h"
#include "world/Grid.h"
#include "world/LevelText.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kF2 = 113;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The game in a folder of its own with Data/ in it, HOME and XDG_DATA_HOME
// there too; everything put back afterwards, mounts included.
class LevelSaveTest : public GLTest {
  public: // the fault table's rows set their faults up through it
    void SetUp() override {
        GLTest::SetUp();
        dir_ = std::make_unique<TempDir>();
        saved_ = fs::current_path();
        fs::current_path(dir_->Path());
        fs::create_directory("Data");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "TMPDIR"}) {
            const char* value = std::getenv(name);
            env_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", (dir_->Path() + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_->Path() + "/xdg").c_str(), 1);
        own_ = dir_->Path() + "/xdg/tolvara/Data";
    }
    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
        SetFileWriteSeam(nullptr);
        if (heldLock_ >= 0)
            close(heldLock_);
        heldLock_ = -1;
        fs::current_path(saved_);
        for (const auto& [name, value] : env_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Read-only folders made writable again, so that the folder can go.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(dir_->Path(), error))
            if (entry.is_directory(error))
                chmod(entry.path().c_str(), 0755);
        dir_.reset();
        mounts_.clear();
        env_.clear();
        GLTest::TearDown();
    }

    // The level files in Data/ and the world read from them, the eye on the
    // start cell looking at the ground two cells ahead, (40, 17); edit mode on.
    void StartEditing(const std::string& levelOne, const std::string& levelTwo) {
        dir_->Write("Data/Level.dat", levelOne);
        dir_->Write("Data/Level2.dat", levelTwo);
        ReadLevelOne("Data/Level.dat");
        ReadLevelTwo("Data/Level2.dat");
        BuildWorldLists();
        PlaceViewer(kStartColumn, kStartRow);
        Pitch = 14.0f;
        TapKey(kF2);
    }
    static void PlaceWall() {
        GameWndProc(MouseButtonMessage(MessageKind::MouseDown, kMouseButtonLeft));
    }
    // Ctrl+S, with what it said on stderr.
    static std::string Save() {
        testing::internal::CaptureStderr();
        TapWithControl('S');
        return testing::internal::GetCapturedStderr();
    }

    // Makes a folder read-only even for root (a read-only bind mount of
    // itself); false when this system allows neither way.
    bool MakeReadOnly(const std::string& folder) {
        if (geteuid() != 0)
            return chmod(folder.c_str(), 0555) == 0;
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounts_.push_back(folder);
        return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
    }

    std::unique_ptr<TempDir> dir_;
    fs::path saved_;
    std::string own_;
    std::vector<std::pair<std::string, std::optional<std::string>>> env_;
    std::vector<std::string> mounts_;
    int heldLock_ = -1; // a lock the test holds as another program's save would
};

// The expected bytes of a level file with one cell changed.
std::string WithCell(const std::string& text, int column, int row, char letter) {
    LevelCells cells = CellsOfLevelText(text);
    cells.Set(column, row, letter);
    return WriteLevelCells(text, cells);
}

TEST_F(LevelSaveTest, SavingWritesOnlyTheEditedCellsAndKeepsTheFirstSavesOldFilesAsBak) {
    // Level two is never edited: it must come back byte for byte, whatever it is.
    std::string dots(40, '.');
    const struct {
        const char* name;
        std::string levelTwo;
    } files[] = {
        {"CR LF", UniformLevel('T')},
        {"LF", dots + "\n" + dots + "\n"},
        {"mixed", dots + "\r\n" + dots + "\n" + dots + "\r" + "V"},
        {"short", "T\r\n\r\nV"},
        {"odd characters", std::string("\xef\xbb\xbfT\t\x00\xff\r\nL\x1b[0m\n", 15)},
        {"empty", ""},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ResetEditMode();
        std::error_code error;
        for (const char* name : {"Data/Level.dat.bak", "Data/Level2.dat.bak"})
            fs::remove(name, error);
        const std::string levelOne = "R\n..\n"; // LF, short: the cell (40, 17) is added
        StartEditing(levelOne, file.levelTwo);
        PlaceWall();
        ASSERT_EQ(WallCount, 2);
        const std::string said = Save();
        EXPECT_EQ(Read("Data/Level.dat"), WithCell(levelOne, 40, 17, 'R'));
        EXPECT_EQ(Read("Data/Level2.dat"), file.levelTwo) << "byte for byte";
        EXPECT_EQ(Read("Data/Level.dat.bak"), levelOne);
        EXPECT_FALSE(fs::exists("Data/Level2.dat.bak")) << "level two was not edited: not saved";
        EXPECT_NE(said.find("saved"), std::string::npos) << said;
        EXPECT_FALSE(HasUnsavedEdits());
        EXPECT_NE(EditStatusLine(640).find("| saved"), std::string::npos);
        // What was saved reads back as the world shows it.
        ReadLevelOne("Data/Level.dat");
        EXPECT_EQ(WallCount, 2);
    }

    // A second save in the run keeps the first .bak; undo stops at the save.
    TapKey('2');
    Pitch = 30.0f; // the ground one cell ahead, (40, 18)
    PlaceWall();
    Save();
    EXPECT_EQ(Read("Data/Level.dat.bak"), "R\n..\n") << "the file from before the run";
    TapWithControl('Z');
    EXPECT_NE(EditMessageLine(640).find("nothing to undo"), std::string::npos);
    // Nothing edited since: Ctrl+S writes nothing.
    const auto before = fs::last_write_time("Data/Level.dat");
    Save();
    EXPECT_EQ(fs::last_write_time("Data/Level.dat"), before);
    EXPECT_NE(EditMessageLine(640).find("no unsaved edits"), std::string::npos);
}

TEST_F(LevelSaveTest, AReadOnlyDataFolderSendsTheSaveToThePlayersOwnCopyWithThePictures) {
    dir_->Write("Data/muro01.jpg", "picture one");
    dir_->Write("Data/FR.jpg", "picture two");
    StartEditing(UniformLevel('.'), UniformLevel('.'));
    if (!MakeReadOnly(dir_->Path() + "/Data"))
        GTEST_SKIP() << "no way to make a read-only folder here";
    PlaceWall();
    const std::string said = Save();

    EXPECT_EQ(Read("Data/Level.dat"), UniformLevel('.')) << "the game's files untouched";
    EXPECT_EQ(Names("Data"),
              (std::vector<std::string>{"FR.jpg", "Level.dat", "Level2.dat", "muro01.jpg"}));
    EXPECT_EQ(Read(own_ + "/Level.dat"), WithCell(UniformLevel('.'), 40, 17, 'R'));
    EXPECT_EQ(Read(own_ + "/Level2.dat"), UniformLevel('.'));
    EXPECT_EQ(Read(own_ + "/muro01.jpg"), "picture one");
    EXPECT_EQ(Read(own_ + "/FR.jpg"), "picture two");
    EXPECT_EQ(Read(own_ + "/Level.dat.bak"), UniformLevel('.'));
    EXPECT_NE(said.find(own_), std::string::npos) << "says where, on stderr: " << said;
    EXPECT_NE(EditMessageLine(1024).find(own_.substr(0, 60)), std::string::npos)
        << "and above the bottom line: " << EditMessageLine(1024);
    EXPECT_NE(EditStatusLine(640).find("own copy"), std::string::npos);
    EXPECT_EQ(LevelFolder(), own_);
    EXPECT_FALSE(HasUnsavedEdits());

    // From then on the own copy is the level folder: saved there, read again from there.
    Pitch = 30.0f;
    PlaceWall();
    Save();
    EXPECT_EQ(CellsOfLevelText(Read(own_ + "/Level.dat")).At(40, 18), 'R');
    TapKey(116); // F5
    EXPECT_EQ(WallCount, 2) << "F5 reads the own copy";
    ASSERT_FALSE(PlayerDataFolder().empty());
    EXPECT_EQ(PlayerDataFolder(), own_);
}

TEST_F(LevelSaveTest, EveryFailedSaveLeavesTheOldFilesAndTheEditsAndSaysWhy) {
    struct Case {
        const char* name;
        // Sets the fault up after the edit; false skips the row, with skip saying why.
        std::function<bool(LevelSaveTest& test, std::string& skip)> fault;
        const char* reason;          // in what the save says
        bool oldFileReadable = true; // false: Data/Level.dat leads to no file of the level's
    };
    // Data/Level.dat made a link to target, which gets the level's bytes when it is to be made.
    static auto linkLevelTo = [](const std::string& target, bool writeIt) {
        const std::string bytes = Read("Data/Level.dat");
        if (writeIt) {
            fs::create_directories(fs::path(target).parent_path());
            std::ofstream(target, std::ios::binary) << bytes;
        }
        fs::remove("Data/Level.dat");
        fs::create_symlink(target, "Data/Level.dat");
    };
    const Case cases[] = {
        {"Data and the place for the own copy both read-only",
         [](LevelSaveTest& test, std::string&) {
             fs::create_directories(test.dir_->Path() + "/xdg");
             return test.MakeReadOnly(test.dir_->Path() + "/xdg") &&
                    test.MakeReadOnly(test.dir_->Path() + "/Data");
         },
         "cannot"},
        {"Data read-only, and the home of the own copy (no XDG_DATA_HOME) too",
         [](LevelSaveTest& test, std::string&) {
             unsetenv("XDG_DATA_HOME");
             fs::create_directories(test.dir_->Path() + "/home");
             return test.MakeReadOnly(test.dir_->Path() + "/home") &&
                    test.MakeReadOnly(test.dir_->Path() + "/Data");
         },
         "cannot"},
        {"a folder named like the backup",
         [](LevelSaveTest&, std::string&) { return fs::create_directory("Data/Level.dat.bak"); },
         "Level.dat.bak"},
        {"a link named like the backup",
         [](LevelSaveTest&, std::string&) {
             fs::create_symlink("Level2.dat", "Data/Level.dat.bak");
             return true;
         },
         "Level.dat.bak: not a regular file (a symbolic link)"},
        {"folders named like every temporary file",
         [](LevelSaveTest&, std::string&) {
             // The helper tries a hundred names, counting on from where this
             // process has got to.
             for (int n = 0; n < 3000; ++n)
                 fs::create_directory("Data/.Level.dat.bak." + std::to_string(getpid()) + "." +
                                      std::to_string(n) + ".tmp");
             return true;
         },
         "temporary file"},
        {"a disk that fills up while writing",
         [](LevelSaveTest&, std::string&) {
             SetFileWriteSeam([](int fd, const void* data, std::size_t size) -> ssize_t {
                 if (size > 64)
                     return write(fd, data, 64);
                 errno = ENOSPC;
                 return -1;
             });
             return true;
         },
         "no space"},
        {"a full file system (a small tmpfs)",
         [](LevelSaveTest& test, std::string& skip) {
             // The level files move onto a tmpfs of 64 KiB that is then filled up.
             const std::string data = test.dir_->Path() + "/Data";
             const std::string one = Read("Data/Level.dat"), two = Read("Data/Level2.dat");
             if (geteuid() != 0 ||
                 mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
                 skip = "cannot mount a tmpfs here";
                 return false;
             }
             test.mounts_.push_back(data);
             test.dir_->Write("Data/Level.dat", one);
             test.dir_->Write("Data/Level2.dat", two);
             std::ofstream filler("Data/filler", std::ios::binary);
             const std::string block(4096, 'x');
             for (int n = 0; n < 64 && filler.write(block.data(), block.size()).flush(); ++n) {
             }
             return true;
         },
         "space"},
        {"Level.dat a link to another user's file",
         [](LevelSaveTest& test, std::string& skip) {
             const std::string theirs = test.dir_->Path() + "/theirs/Level.dat";
             linkLevelTo(theirs, true);
             if (geteuid() == 0 && chown(theirs.c_str(), 65534, 65534) == 0)
                 return true;
             skip = "only root can give a file to another user";
             return false;
         },
         "owned by another user (uid 65534)"},
        {"Level.dat a link to the player's file in a folder that cannot be written",
         [](LevelSaveTest& test, std::string& skip) {
             linkLevelTo(test.dir_->Path() + "/locked/Level.dat", true);
             if (test.MakeReadOnly(test.dir_->Path() + "/locked"))
                 return true;
             skip = "no way to make a read-only folder here";
             return false;
         },
         "cannot be written"},
        {"Level.dat a link to a system file",
         [](LevelSaveTest&, std::string&) {
             linkLevelTo("/etc/hostname", false);
             return true;
         },
         "system folder (/etc/hostname)", false},
        {"Level.dat a link into /proc",
         [](LevelSaveTest&, std::string&) {
             linkLevelTo("/proc/self/comm", false);
             return true;
         },
         "system folder (/proc/", false},
        {"Level.dat a link into /dev",
         [](LevelSaveTest&, std::string&) {
             linkLevelTo("/dev/null", false);
             return true;
         },
         "system folder (/dev/null)", false},
        {"Level.dat a link loop",
         [](LevelSaveTest&, std::string&) {
             fs::remove("Data/Level.dat");
             fs::create_symlink("loop", "Data/Level.dat");
             fs::create_symlink("Level.dat", "Data/loop");
             return true;
         },
         "a symlink loop", false},
        {"Level.dat a link to nothing",
         [](LevelSaveTest&, std::string&) {
             linkLevelTo("../gone/Level.dat", false);
             return true;
         },
         "cannot follow its link: no such file or folder", false},
        {"Level.dat a link through a file as if it were a folder",
         [](LevelSaveTest&, std::string&) {
             linkLevelTo("Level2.dat/Level.dat", false);
             return true;
         },
         "cannot follow its link: a part of the path is not a folder", false},
        {"another program's save holding the folder's lock",
         [](LevelSaveTest& test, std::string&) {
             test.heldLock_ = open("Data/.tolvara-save-lock", O_RDONLY | O_CREAT, 0644);
             return test.heldLock_ >= 0 && flock(test.heldLock_, LOCK_EX) == 0;
         },
         "another program is saving into Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case afresh: its own folder, level files with odd line ends.
        TearDown();
        SetUp();
        const std::string one = "RRR\r\n...\n", two = "T\r\n";
        StartEditing(one, two);
        PlaceWall();
        std::string skip;
        if (!c.fault(*this, skip)) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, skip.c_str());
            continue;
        }
        // Whatever Data/Level.dat leads to keeps its owner and its mode, and is not replaced.
        struct stat before {
        }, after{};
        const bool leads = stat("Data/Level.dat", &before) == 0;
        std::error_code error;
        const bool backupThere = fs::exists(fs::symlink_status("Data/Level.dat.bak", error));
        const std::string said = Save();
        SetFileWriteSeam(nullptr);
        EXPECT_NE(said.find("not saved"), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(EditMessageLine(1024).find("NOT saved"), std::string::npos);
        if (leads) {
            ASSERT_EQ(stat("Data/Level.dat", &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        EXPECT_EQ(fs::exists(fs::symlink_status("Data/Level.dat.bak", error)), backupThere)
            << "no copy kept of a file not saved over";
        // The old level file untouched, the edit still in the game and unsaved.
        if (c.oldFileReadable) {
            EXPECT_EQ(Read(dir_->Path() + "/Data/Level.dat"), one);
        }
        EXPECT_TRUE(HasUnsavedEdits());
        EXPECT_EQ(WallCount, 4);
        EXPECT_NE(EditStatusLine(640).find("unsaved"), std::string::npos);
        // No temporary file left behind, none of the own copy made by halves.
        for (const std::string& name : Names(dir_->Path() + "/Data"))
            EXPECT_TRUE(name.find(".tmp") == std::string::npos ||
                        fs::is_directory(dir_->Path() + "/Data/" + name))
                << name;
        EXPECT_FALSE(fs::exists(own_ + "/Level.dat"));
        // The edit can still be undone.
        TapWithControl('Z');
        EXPECT_EQ(WallCount, 3);
    }
}

// When the second file cannot be written, the first gets its old bytes back
// (or goes again, when there was none): the folder never holds one new level
// file beside an old one.
TEST_F(LevelSaveTest, WhenOneFileFailsTheOtherIsPutBack) {
    for (bool firstExisted : {true, false}) {
        SCOPED_TRACE(firstExisted ? "Level.dat was there" : "no Level.dat before");
        std::error_code error;
        fs::remove("Data/Level.dat", error);
        if (firstExisted)
            dir_->Write("Data/Level.dat", "old one\r\n");
        dir_->Write("Data/Level2.dat", "old two\r\n");
        std::set<std::string> backedUp{"Data/Level.dat", "Data/Level2.dat"};
        // The disk fills up at the second file (its bytes start with "T").
        SetFileWriteSeam([](int fd, const void* data, std::size_t size) -> ssize_t {
            if (size > 0 && static_cast<const char*>(data)[0] == 'T') {
                errno = ENOSPC;
                return -1;
            }
            return write(fd, data, size);
        });
        const std::string reason = WriteLevelFiles(
            "Data", {{"Level.dat", "R new one\r\n"}, {"Level2.dat", "T new two\r\n"}}, backedUp);
        SetFileWriteSeam(nullptr);
        EXPECT_NE(reason.find("Level2.dat"), std::string::npos) << reason;
        EXPECT_NE(reason.find("no space"), std::string::npos) << reason;
        EXPECT_EQ(fs::exists("Data/Level.dat"), firstExisted);
        if (firstExisted) {
            EXPECT_EQ(Read("Data/Level.dat"), "old one\r\n");
        }
        EXPECT_EQ(Read("Data/Level2.dat"), "old two\r\n");
    }
}

// A save killed at any moment leaves the old file or the new one, never a
// torn one; and what an interrupted save leaves does not stop the next.
TEST_F(LevelSaveTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    // Large files, so that a kill often falls inside the write.
    std::string a, b;
    for (int row = 0; row < 40; ++row) {
        a += std::string(40, '.') + std::string(20000, 'a') + "\r\n";
        b += std::string(40, 'R') + std::string(20000, 'b') + "\n";
    }
    dir_->Write("Data/Level.dat", a);
    std::mt19937 random(17);
    int torn = 0, old = 0, fresh = 0;
    for (int round = 0; round < 30; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::set<std::string> backedUp{"Data/Level.dat"};
            for (int n = 0;; ++n)
                WriteLevelFiles("Data", {{"Level.dat", n % 2 == 0 ? b : a}}, backedUp);
        }
        usleep(static_cast<useconds_t>(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = Read("Data/Level.dat");
        if (now == a)
            ++old;
        else if (now == b)
            ++fresh;
        else
            ++torn;
    }
    EXPECT_EQ(torn, 0) << old << " old, " << fresh << " new";
    std::set<std::string> backedUp{"Data/Level.dat"};
    EXPECT_EQ(WriteLevelFiles("Data", {{"Level.dat", "R\r\n"}}, backedUp), "");
    EXPECT_EQ(Read("Data/Level.dat"), "R\r\n");
}

TEST_F(LevelSaveTest, UnsavedEditsAreKeptBesideTheFilesWhenTheGameEnds) {
    const std::string one = "R\n", two = "T\r\n";
    StartEditing(one, two);
    // No edits: nothing is written, nothing said.
    testing::internal::CaptureStderr();
    KeepUnsavedEdits();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Names("Data"), (std::vector<std::string>{"Level.dat", "Level2.dat"}));

    // A wall on the ground storey, and Escape ends the game.
    PlaceWall();
    GameWndProc(KeyMessage(MessageKind::KeyDown, 27, 0));
    ASSERT_TRUE(RunGameCycle());
    testing::internal::CaptureStderr();
    KeepUnsavedEdits(); // as RunGame does once the loop is over
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read("Data/Level.dat"), one) << "never over the file itself";
    EXPECT_EQ(Read("Data/Level.dat.unsaved"), WithCell(one, 40, 17, 'R'));
    EXPECT_FALSE(fs::exists("Data/Level2.dat.unsaved")) << "level two had no edits";
    EXPECT_NE(said.find("Data/Level.dat.unsaved"), std::string::npos) << said;

    // Beside an installed game's files they cannot go: the own folder takes them.
    ASSERT_TRUE(fs::remove("Data/Level.dat.unsaved"));
    if (!MakeReadOnly(dir_->Path() + "/Data"))
        GTEST_SKIP() << "no way to make a read-only folder here";
    testing::internal::CaptureStderr();
    KeepUnsavedEdits();
    const std::string elsewhere = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(own_ + "/Level.dat.unsaved"), WithCell(one, 40, 17, 'R'));
    EXPECT_NE(elsewhere.find(own_), std::string::npos) << elsewhere;
}

// What this run did not read is never saved over: another program's change to
// a file between the read and the save stays, and the edits go beside it as
// .mine (the next free name); a file this run did not edit is not written.
TEST_F(LevelSaveTest, ASaveKeepsWhatAnotherProgramWroteMeanwhile) {
    struct Case {
        const char* name;
        const char* changed;      // the file another program rewrites after the game read it
        bool mineThere;           // a Level.dat.mine is there already
        const char* levelOneMine; // where the edited Level.dat goes; empty: in place
    };
    const Case cases[] = {
        {"the edited file changed", "Data/Level.dat", false, "Data/Level.dat.mine"},
        {"the edited file changed, .mine taken", "Data/Level.dat", true, "Data/Level.dat.mine.1"},
        {"the other file changed", "Data/Level2.dat", false, ""},
    };
    const std::string one = "R\n..\n", two = "T\r\n", theirs = "B\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartEditing(one, two);
        PlaceWall();
        dir_->Write(c.changed, theirs); // a text editor, a second game
        if (c.mineThere)
            dir_->Write("Data/Level.dat.mine", "older mine");
        const std::string said = Save();
        const std::string ours = WithCell(one, 40, 17, 'R');
        EXPECT_EQ(Read(c.changed), theirs) << "theirs is kept";
        if (*c.levelOneMine != '\0') {
            EXPECT_EQ(Read(c.levelOneMine), ours);
            EXPECT_NE(said.find(c.levelOneMine), std::string::npos) << said;
            EXPECT_NE(EditMessageLine(1024).find(c.levelOneMine), std::string::npos)
                << EditMessageLine(1024);
            EXPECT_FALSE(fs::exists("Data/Level.dat.bak")) << "nothing replaced, no backup";
            if (c.mineThere) {
                EXPECT_EQ(Read("Data/Level.dat.mine"), "older mine");
            }
        } else {
            EXPECT_EQ(Read("Data/Level.dat"), ours);
            EXPECT_FALSE(fs::exists("Data/Level.dat.mine"));
        }
        EXPECT_FALSE(HasUnsavedEdits()) << "the edits are on disk";
        // A second save still never replaces their file.
        Pitch = 30.0f;
        PlaceWall();
        Save();
        EXPECT_EQ(Read(c.changed), theirs);
    }
}

// A level file that is a symlink is saved through to the file it leads to;
// the link stays, the backup is beside the link; .bak, .mine and .unsaved get
// the level file's own mode.
TEST_F(LevelSaveTest, LinksAreSavedThroughAndCopiesKeepTheLevelFilesMode) {
    const std::string one = "R\n..\n", two = "T\r\n";
    fs::create_directory("elsewhere");
    dir_->Write("elsewhere/Level.dat", one);
    StartEditing("", two);
    fs::remove("Data/Level.dat");
    fs::create_symlink("../elsewhere/Level.dat", "Data/Level.dat");
    chmod("elsewhere/Level.dat", 0600);
    ResetEditMode();
    TapKey(kF2);
    PlaceWall();
    const std::string said = Save();
    EXPECT_TRUE(fs::is_symlink("Data/Level.dat")) << said;
    EXPECT_EQ(Read("elsewhere/Level.dat"), WithCell(one, 40, 17, 'R')) << said;
    EXPECT_EQ(Read("Data/Level.dat.bak"), one);
    auto modeOf = [](const std::string& path) {
        struct stat status {};
        stat(path.c_str(), &status);
        return status.st_mode & 07777;
    };
    EXPECT_EQ(modeOf("elsewhere/Level.dat"), 0600u);
    EXPECT_EQ(modeOf("Data/Level.dat.bak"), 0600u);
    for (const std::string& folder : {std::string("Data"), std::string("elsewhere")})
        for (const std::string& name : Names(folder))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << folder << "/" << name;

    // Another program's change: .mine with the same mode.
    Pitch = 30.0f;
    PlaceWall();
    dir_->Write("elsewhere/Level.dat", "theirs\n");
    Save();
    EXPECT_EQ(modeOf("Data/Level.dat.mine"), 0600u);
    // Unsaved at the end: .unsaved with the same mode.
    Yaw = 180.0f; // behind the start cell, (40, 20)
    PlaceWall();
    ASSERT_TRUE(HasUnsavedEdits());
    testing::internal::CaptureStderr();
    KeepUnsavedEdits();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(modeOf("Data/Level.dat.unsaved"), 0600u);
}

// A level file's link leads to the player's own file, share/dir/Level.dat;
// while the save runs, one part of the way there is swapped for a link to
// another user's folder. The save works on what it found and checked: it
// writes the player's file (now under its moved folder) or refuses, and
// never writes the other user's file, whichever part is swapped, at whichever
// step.
TEST_F(LevelSaveTest, AFolderSwappedDuringTheSaveNeverSendsItToAnotherUsersFile) {
    if (geteuid() != 0) {
        std::printf("[ SKIPPED  ] only root can give a file to another user (here uid %d)\n",
                    static_cast<int>(geteuid()));
        GTEST_SKIP() << "only root can give a file to another user";
    }
    constexpr uid_t kOtherUser = 65534; // nobody
    struct Case {
        const char* part;           // what is swapped, in the test's folder
        const char* moved;          // where the save's bytes go in the player's folders
        const char* other;          // what the swapped part's link leads to: the other user's
        const char* kept = nullptr; // where the player's old file is, when not `moved`
    };
    const Case cases[] = {
        {"Data/Level.dat", "share/dir/Level.dat", "other/dir/Level.dat"},
        {"share", "share.moved/dir/Level.dat", "other"},
        {"share/dir", "share/dir.moved/Level.dat", "other/dir"},
        // A link put in place of the file is another file than the one read: the save goes
        // beside the level file, as after any change by another program.
        {"share/dir/Level.dat", "Data/Level.dat.mine", "other/dir/Level.dat",
         "share/dir/Level.dat.moved"},
        {"Data", "share/dir/Level.dat", "otherData"},
    };
    static std::function<void()> swap;
    static bool swapped;
    const std::string mine = "R mine\r\n", theirs = "B theirs\r\n", fresh = "T new\r\n";
    int written = 0, refused = 0, intoTheirs = 0;
    for (bool absolute : {false, true})
        for (const Case& c : cases)
            // -1: before the save, which must then refuse; 0: everything found and
            // checked, nothing of the change written; 1: the temporary file written, not
            // yet renamed.
            for (int step : {-1, 0, 1}) {
                const std::string name = std::string(absolute ? "absolute" : "relative") +
                                         " link, " + c.part + " swapped at step " +
                                         std::to_string(step);
                SCOPED_TRACE(name);
                TearDown();
                SetUp();
                const std::string top = dir_->Path();
                fs::create_directories("share/dir");
                fs::create_directories("other/dir");
                dir_->Write("share/dir/Level.dat", mine);
                dir_->Write("other/dir/Level.dat", theirs);
                fs::create_directories("otherData");
                fs::create_symlink(top + "/other/dir/Level.dat", "otherData/Level.dat");
                ASSERT_EQ(chown("other/dir/Level.dat", kOtherUser, kOtherUser), 0);
                ASSERT_EQ(chown("other/dir", kOtherUser, kOtherUser), 0);
                fs::create_symlink(absolute ? top + "/share/dir/Level.dat"
                                            : "../share/dir/Level.dat",
                                   "Data/Level.dat");
                struct stat before {};
                ASSERT_EQ(stat("other/dir/Level.dat", &before), 0);
                swapped = false;
                swap = [&c, &top] {
                    const std::string part = top + "/" + c.part;
                    fs::rename(part, part + ".moved");
                    fs::create_symlink(top + "/" + c.other, part);
                };
                static int swapAtStep;
                swapAtStep = step;
                if (step < 0) {
                    swap();
                    swapped = true;
                }
                SetSaveStepHook([](int done) {
                    if (done == swapAtStep && !swapped) {
                        swapped = true;
                        swap();
                    }
                });
                std::set<std::string> backedUp;
                const std::string reason =
                    WriteLevelFiles("Data", {{"Level.dat", fresh, mine}}, backedUp);
                SetSaveStepHook(nullptr);
                EXPECT_TRUE(swapped) << "the save went past step " << step;
                EXPECT_EQ(reason.empty(), step >= 0) << reason;
                // The other user's file as it was: its bytes, its owner, the same file.
                struct stat after {};
                ASSERT_EQ(stat("other/dir/Level.dat", &after), 0);
                EXPECT_EQ(Read("other/dir/Level.dat"), theirs) << reason;
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_uid, kOtherUser);
                for (const std::string& left : Names("other/dir"))
                    EXPECT_EQ(left, "Level.dat") << "nothing left in the other user's folder";
                // The player's own file: saved, or as it was when the save says why not.
                if (reason.empty()) {
                    EXPECT_EQ(Read(c.moved), fresh);
                    ++written;
                } else {
                    EXPECT_EQ(Read(c.kept != nullptr ? c.kept : c.moved), mine) << reason;
                    EXPECT_NE(reason.find("owned by another user (uid 65534)"), std::string::npos)
                        << reason;
                    ++refused;
                }
                const bool theirsKept = Read("other/dir/Level.dat") == theirs;
                intoTheirs += !theirsKept;
                std::printf("%s: %s; the other user's file %s\n", name.c_str(),
                            reason.empty() ? ("saved into " + std::string(c.moved)).c_str()
                                           : ("refused: " + reason).c_str(),
                            theirsKept ? "untouched" : "REPLACED");
            }
    std::printf("%d swaps: %d saved, %d refused, %d into the other user's file\n",
                written + refused, written, refused, intoTheirs);
}

// Both files edited: a save killed after any step leaves, once the next start
// has looked at the folder, the old pair or the new pair, and the folders as
// they were before the save (no temporary file, journal or lock); the same
// for a full disk while the second file is written.
TEST_F(LevelSaveTest, ASaveOfBothFilesKilledAtEveryStepEndsAsOnePair) {
    const std::string oldOne = "old one\r\n", oldTwo = "old two\n";
    const std::string newOne = "R new one\r\n", newTwo = "T new two\n";
    static int killAtStep;
    for (bool linked : {false, true}) {
        // Steps: the files checked, two temporary files, the journal, two renames, the
        // journal removed.
        for (int step = 0; step <= 7; ++step) {
            SCOPED_TRACE(std::string(linked ? "Level2.dat a link; " : "") + "killed after step " +
                         std::to_string(step));
            TearDown();
            SetUp();
            dir_->Write("Data/Level.dat", oldOne);
            const std::string two = linked ? "other/Level2.dat" : "Data/Level2.dat";
            fs::create_directories(linked ? "other" : "Data");
            dir_->Write(two, oldTwo);
            if (linked)
                fs::create_symlink("../other/Level2.dat", "Data/Level2.dat");
            killAtStep = step;
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SetSaveStepHook([](int done) {
                    if (done == killAtStep)
                        raise(SIGKILL);
                });
                std::set<std::string> backedUp;
                const std::string reason = WriteLevelFiles(
                    "Data", {{"Level.dat", newOne, oldOne}, {"Level2.dat", newTwo, oldTwo}},
                    backedUp);
                _exit(reason.empty() ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_EQ(WIFSIGNALED(status), step <= 6) << "the save has six steps";
            const std::vector<std::string> said = RecoverInterruptedSave("Data");
            const std::string one = Read("Data/Level.dat"), now = Read("Data/Level2.dat");
            const bool old = one == oldOne && now == oldTwo, fresh = one == newOne && now == newTwo;
            EXPECT_TRUE(old || fresh) << one << " / " << now;
            // Once the journal is written the save goes through.
            EXPECT_EQ(fresh, step >= 3);
            // The first save of a run keeps the old files as .bak, once it holds the lock
            // (before the journal); nothing else is new.
            const std::vector<std::string> levels{"Level.dat", "Level2.dat"},
                withBackups{"Level.dat", "Level.dat.bak", "Level2.dat", "Level2.dat.bak"};
            EXPECT_EQ(Names("Data"), step >= 3 ? withBackups : levels);
            if (linked) {
                EXPECT_EQ(Names("other"), std::vector<std::string>{"Level2.dat"});
            }
            // Killed before anything was written, it leaves nothing to do.
            EXPECT_EQ(said.empty(), step == 0 || step == 7) << "the recovery says what it did";
            EXPECT_TRUE(RecoverInterruptedSave("Data").empty()) << "nothing left to do";
        }
    }

    // The disk fills up while the second file is written: nothing is replaced.
    TearDown();
    SetUp();
    dir_->Write("Data/Level.dat", oldOne);
    dir_->Write("Data/Level2.dat", oldTwo);
    SetFileWriteSeam([](int fd, const void* data, std::size_t size) -> ssize_t {
        if (size > 0 && static_cast<const char*>(data)[0] == 'T') {
            errno = ENOSPC;
            return -1;
        }
        return write(fd, data, size);
    });
    std::set<std::string> backedUp{"Data/Level.dat", "Data/Level2.dat"};
    const std::string reason = WriteLevelFiles(
        "Data", {{"Level.dat", newOne, oldOne}, {"Level2.dat", newTwo, oldTwo}}, backedUp);
    SetFileWriteSeam(nullptr);
    EXPECT_NE(reason.find("no space"), std::string::npos) << reason;
    EXPECT_EQ(Read("Data/Level.dat"), oldOne);
    EXPECT_EQ(Read("Data/Level2.dat"), oldTwo);
    EXPECT_EQ(Names("Data"), (std::vector<std::string>{"Level.dat", "Level2.dat"}));
}

// A game killed at a random moment of its saves leaves the save lock in
// Data/ at times; the next start (or tolvara-level recover) removes a lock no
// one holds, so that Data/ is as it was, the level files whole. A lock a
// running save holds, and a file of that name that is not a lock of ours,
// stay as they are.
TEST_F(LevelSaveTest, ALockLeftByAKilledSaveIsRemovedAndAHeldOneIsNot) {
    std::string a, b;
    for (int row = 0; row < 40; ++row) {
        a += std::string(40, '.') + std::string(2000, 'a') + "\r\n";
        b += std::string(40, 'R') + std::string(2000, 'b') + "\n";
    }
    const std::string two = "T two\r\n", lock = std::string("Data/") + kSaveLockName;
    dir_->Write("Data/Level.dat", a);
    dir_->Write("Data/Level2.dat", two);
    const std::vector<std::string> before = Names("Data");
    std::mt19937 random(39);
    constexpr int kTries = 30;
    int lockLeft = 0, lockAfter = 0;
    for (int round = 0; round < kTries; ++round) {
        SCOPED_TRACE("try " + std::to_string(round + 1));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::set<std::string> backedUp{"Data/Level.dat", "Data/Level2.dat"};
            for (int n = 0;; ++n)
                WriteLevelFiles("Data", {{"Level.dat", n % 2 == 0 ? b : a}, {"Level2.dat", two}},
                                backedUp);
        }
        usleep(static_cast<useconds_t>(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::error_code error;
        lockLeft += fs::exists(fs::symlink_status(lock, error));
        RecoverInterruptedSave("Data");
        lockAfter += fs::exists(fs::symlink_status(lock, error));
        EXPECT_EQ(Names("Data"), before) << "Data/ as it was before the save";
        const std::string now = Read("Data/Level.dat");
        EXPECT_TRUE(now == a || now == b) << "a whole level file, " << now.size() << " bytes";
        EXPECT_EQ(Read("Data/Level2.dat"), two);
    }
    std::printf("%d saves killed at random: the lock left by %d, by %d once recovered\n", kTries,
                lockLeft, lockAfter);

    // A lock of ours no one holds: removed, and said once in plain words.
    dir_->Write(lock, "");
    const std::vector<std::string> said = RecoverInterruptedSave("Data");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("removed Data/.tolvara-save-lock"), std::string::npos) << said[0];
    EXPECT_EQ(Names("Data"), before);

    struct Case {
        const char* name;
        std::function<void(LevelSaveTest& test)> make;
    };
    const Case stays[] = {
        {"held by a running save",
         [](LevelSaveTest& test) {
             test.heldLock_ = open("Data/.tolvara-save-lock", O_RDONLY | O_CREAT, 0644);
             flock(test.heldLock_, LOCK_EX);
         }},
        {"not empty",
         [](LevelSaveTest& test) { test.dir_->Write("Data/.tolvara-save-lock", "notes"); }},
        {"a link",
         [](LevelSaveTest&) { fs::create_symlink("Level.dat", "Data/.tolvara-save-lock"); }},
        {"a folder", [](LevelSaveTest&) { fs::create_directory("Data/.tolvara-save-lock"); }},
        {"another user's",
         [](LevelSaveTest& test) {
             test.dir_->Write("Data/.tolvara-save-lock", "");
             if (chown("Data/.tolvara-save-lock", 65534, 65534) != 0)
                 std::printf("[ SKIPPED  ] another user's lock: cannot give a file away here\n");
         }},
    };
    for (const Case& c : stays) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        dir_->Write("Data/Level.dat", a);
        dir_->Write("Data/Level2.dat", two);
        c.make(*this);
        const std::vector<std::string> there = Names("Data");
        EXPECT_TRUE(RecoverInterruptedSave("Data").empty());
        EXPECT_EQ(Names("Data"), there);
    }
}

// Two games saving both files into one folder at the same instant, many
// times: one's pair goes into the level files, the other's beside them as
// .mine, every time; no wall is lost and nothing is left behind.
TEST_F(LevelSaveTest, TwoGamesSavingAtTheSameInstantLoseNoWall) {
    constexpr int kTries = 20;
    int firstGameInPlace = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt + 1));
        TearDown();
        SetUp();
        const std::string one = UniformLevel('.'), two = UniformLevel('.');
        dir_->Write("Data/Level.dat", one);
        dir_->Write("Data/Level2.dat", two);
        // Each game read the same pair and put its own wall in.
        const std::string walls[2][2] = {{WithCell(one, 10, 10, 'R'), WithCell(two, 10, 10, 'T')},
                                         {WithCell(one, 30, 30, 'B'), WithCell(two, 30, 30, 'V')}};
        int barrier[2];
        ASSERT_EQ(pipe(barrier), 0);
        std::fflush(nullptr);
        pid_t games[2];
        for (int game = 0; game < 2; ++game) {
            games[game] = fork();
            ASSERT_GE(games[game], 0);
            if (games[game] == 0) {
                close(barrier[1]);
                char go;
                while (read(barrier[0], &go, 1) < 0 && errno == EINTR) {
                }
                std::set<std::string> backedUp;
                std::vector<std::string> mine;
                const std::string reason = WriteLevelFiles(
                    "Data",
                    {{"Level.dat", walls[game][0], one}, {"Level2.dat", walls[game][1], two}},
                    backedUp, &mine);
                _exit(!reason.empty() ? 2 : mine.empty() ? 0 : 1);
            }
        }
        close(barrier[0]);
        usleep(20000);     // both games wait at the barrier
        close(barrier[1]); // and both go at once
        int ended[2];
        for (int game = 0; game < 2; ++game) {
            int status = 0;
            waitpid(games[game], &status, 0);
            ended[game] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // 0: saved in place, 1: saved as .mine.
        ASSERT_TRUE((ended[0] == 0 && ended[1] == 1) || (ended[0] == 1 && ended[1] == 0))
            << ended[0] << " " << ended[1];
        const int first = ended[0] == 0 ? 0 : 1, second = 1 - first;
        firstGameInPlace += first == 0;
        EXPECT_EQ(Read("Data/Level.dat"), walls[first][0]);
        EXPECT_EQ(Read("Data/Level2.dat"), walls[first][1]);
        EXPECT_EQ(Read("Data/Level.dat.mine"), walls[second][0]);
        EXPECT_EQ(Read("Data/Level2.dat.mine"), walls[second][1]);
        EXPECT_EQ(Names("Data"),
                  (std::vector<std::string>{"Level.dat", "Level.dat.bak", "Level.dat.mine",
                                            "Level2.dat", "Level2.dat.bak", "Level2.dat.mine"}));
    }
    std::printf("%d tries of two games saving at once: the first game's pair in place %d times, "
                "the second's %d times, the other as .mine every time\n",
                kTries, firstGameInPlace, kTries - firstGameInPlace);
}

// The temporary files of a running game's save are not taken for leftovers.
TEST_F(LevelSaveTest, TheRecoveryLeavesOtherFilesAndRunningSavesAlone) {
    const std::string mine = "Data/.Level.dat." + std::to_string(getpid()) + ".0.tmp";
    const std::string dead = "Data/.Level2.dat.999999999.3.tmp";
    for (const std::string& name :
         {mine, dead, std::string("Data/.notes.1.2.tmp"), std::string("Data/.Level.dat.x.1.tmp")})
        dir_->Write(name, "x");
    const std::vector<std::string> said = RecoverInterruptedSave("Data");
    EXPECT_TRUE(fs::exists(mine)) << "a running game's";
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists("Data/.notes.1.2.tmp")) << "not the game's";
    EXPECT_TRUE(fs::exists("Data/.Level.dat.x.1.tmp"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(dead), std::string::npos) << said[0];
    // A journal that is not one of ours is named and left.
    dir_->Write(std::string("Data/") + kSaveJournalName, "something else");
    const std::vector<std::string> garbled = RecoverInterruptedSave("Data");
    ASSERT_EQ(garbled.size(), 1u);
    EXPECT_NE(garbled[0].find("not a save journal"), std::string::npos) << garbled[0];
    EXPECT_TRUE(fs::exists(std::string("Data/") + kSaveJournalName));
}

// A read-only folder played three runs in a row, named with --data: each run
// reads the player's copy that the one before saved to, so no edit is lost.
TEST_F(LevelSaveTest, AReadOnlyPlayedFolderIsReadFromThePlayersCopyInLaterRuns) {
    const std::string game = dir_->Path() + "/game";
    fs::create_directories(game + "/Data");
    dir_->Write("game/Data/Level.dat", UniformLevel('.'));
    dir_->Write("game/Data/Level2.dat", UniformLevel('.'));
    if (!MakeReadOnly(game + "/Data"))
        GTEST_SKIP() << "no way to make a read-only folder here";
    // The ground at (40, 16), (40, 17), (40, 18): each run's wall nearer than the last.
    const float pitches[3] = {9.5f, 14.0f, 30.0f};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        fs::current_path(dir_->Path());
        DataLookup lookup = LookForDataFolder(game + "/Data");
        ASSERT_TRUE(lookup.found);
        EXPECT_EQ(lookup.found->folder, run == 0 ? game + "/Data" : own_);
        EXPECT_EQ(lookup.note.empty(), run == 0) << lookup.note;
        ASSERT_EQ(EnterDataFolder(lookup.found->folder), "");
        ResetEditMode();
        ReadLevelOne("Data/Level.dat");
        ReadLevelTwo("Data/Level2.dat");
        BuildWorldLists();
        EXPECT_EQ(WallCount, run) << "every earlier run's wall is there";
        PlaceViewer(40, 19);
        Pitch = pitches[run];
        TapKey(kF2);
        PlaceWall();
        Save();
        EXPECT_FALSE(HasUnsavedEdits());
    }
    const LevelCells cells = CellsOfLevelText(Read(own_ + "/Level.dat"));
    EXPECT_EQ(cells.At(40, 16), 'R');
    EXPECT_EQ(cells.At(40, 17), 'R');
    EXPECT_EQ(cells.At(40, 18), 'R');
    EXPECT_EQ(Read(game + "/Data/Level.dat"), UniformLevel('.')) << "the played folder untouched";
    EXPECT_FALSE(fs::exists(own_ + "/Level.dat.mine"));
}

// Unsaved edits at the end never replace an older .unsaved, and when they
// cannot go beside the level file they go to the player's copy's folder, then
// the temporary folder, and stderr says where.
TEST_F(LevelSaveTest, UnsavedEditsFindAPlaceWhateverIsInTheWay) {
    static std::string fullFolders[2];
    struct Case {
        const char* name;
        std::function<void(LevelSaveTest&)> fault;
        const char* where; // the file the edits must be in; OWN and TMP stand for those folders
    };
    const Case cases[] = {
        {"an older .unsaved",
         [](LevelSaveTest& t) { t.dir_->Write("Data/Level.dat.unsaved", "old"); },
         "Data/Level.dat.unsaved.1"},
        {"a folder and a link named .unsaved",
         [](LevelSaveTest&) {
             fs::create_directory("Data/Level.dat.unsaved");
             fs::create_symlink("nowhere", "Data/Level.dat.unsaved.1");
         },
         "Data/Level.dat.unsaved.2"},
        {"a full disk beside the level",
         [](LevelSaveTest& t) { fullFolders[0] = t.dir_->Path() + "/Data/"; },
         "OWN/Level.dat.unsaved"},
        {"a full disk beside the level and in the own copy",
         [](LevelSaveTest& t) {
             fullFolders[0] = t.dir_->Path() + "/Data/";
             fullFolders[1] = t.own_ + "/";
         },
         "TMP/Level.dat.unsaved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string tmp = dir_->Path() + "/tmp";
        fs::create_directories(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        fullFolders[0] = fullFolders[1] = "";
        std::string where = c.where;
        if (where.rfind("OWN", 0) == 0)
            where = own_ + where.substr(3);
        if (where.rfind("TMP", 0) == 0)
            where = tmp + where.substr(3);
        const std::string one = "R\n";
        StartEditing(one, "T\r\n");
        PlaceWall();
        c.fault(*this);
        // Writes into a full folder fail as on a full disk.
        SetFileWriteSeam([](int fd, const void* data, std::size_t size) -> ssize_t {
            char link[64], path[4096] = {};
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            if (readlink(link, path, sizeof path - 1) < 0)
                path[0] = '\0';
            for (const std::string& full : fullFolders)
                if (!full.empty() && std::string(path).rfind(full, 0) == 0) {
                    errno = ENOSPC;
                    return -1;
                }
            return write(fd, data, size);
        });
        testing::internal::CaptureStderr();
        KeepUnsavedEdits();
        const std::string said = testing::internal::GetCapturedStderr();
        SetFileWriteSeam(nullptr);
        EXPECT_EQ(Read(where), WithCell(one, 40, 17, 'R')) << said;
        EXPECT_NE(said.find(where), std::string::npos) << said;
        EXPECT_EQ(Read("Data/Level.dat"), one);
        if (std::string(c.name) == "an older .unsaved") {
            EXPECT_EQ(Read("Data/Level.dat.unsaved"), "old");
        }
    }
}

// What the platform hears of saves (platform/SavedFiles), for the test below.
std::vector<std::pair<SavedFile, std::string>> savedFilesHeard;
void HearSavedFile(SavedFile what, const std::string& path) {
    savedFilesHeard.push_back({what, path});
}

TEST_F(LevelSaveTest, WhatASaveWouldWriteIsWhatItWritesAndThePlatformHearsOfEachSave) {
    savedFilesHeard.clear();
    SetSavedFileHook(HearSavedFile);
    const std::string levelOne = "R\r\n" + std::string(40, '.') + "\r\nextra past the grid\n";
    const std::string levelTwo = std::string("T\x00V\r", 4);
    std::string bytes;
    EXPECT_FALSE(EditedLevelBytes(EditStorey::Ground, bytes)) << "nothing read yet";
    StartEditing(levelOne, levelTwo);
    ASSERT_TRUE(EditedLevelBytes(EditStorey::Ground, bytes));
    EXPECT_EQ(bytes, levelOne) << "unedited: the file as it is";
    ASSERT_TRUE(EditedLevelBytes(EditStorey::Above, bytes));
    EXPECT_EQ(bytes, levelTwo);

    PlaceWall();
    std::string before;
    ASSERT_TRUE(EditedLevelBytes(EditStorey::Ground, before));
    EXPECT_EQ(before, WithCell(levelOne, 40, 17, 'R'));
    EXPECT_TRUE(savedFilesHeard.empty()) << "an edit is no save";

    // A save that fails is not heard of.
    SetFileWriteSeam([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    Save();
    SetFileWriteSeam(nullptr);
    EXPECT_TRUE(savedFilesHeard.empty());
    EXPECT_EQ(Read("Data/Level.dat"), levelOne);

    Save();
    EXPECT_EQ(Read("Data/Level.dat"), before) << "written byte for byte as it said";
    EXPECT_EQ(Read("Data/Level2.dat"), levelTwo);
    ASSERT_EQ(savedFilesHeard.size(), 1u);
    EXPECT_EQ(savedFilesHeard[0].first, SavedFile::LevelFolder);
    EXPECT_EQ(savedFilesHeard[0].second, "Data");
    ASSERT_TRUE(EditedLevelBytes(EditStorey::Ground, bytes));
    EXPECT_EQ(bytes, before) << "after the save: the saved file";
    // Ctrl+S with nothing new keeps the town as it is: heard again, nothing written.
    Save();
    EXPECT_EQ(savedFilesHeard.size(), 2u);
    SetSavedFileHook(nullptr);
}

} // namespace
