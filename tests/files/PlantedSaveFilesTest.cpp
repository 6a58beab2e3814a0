// A level folder from elsewhere (a download, an archive) that carries what a
// cut-short save leaves, made up to turn the recovery against the player: a
// journal naming files outside the folder by absolute path or "..", through a
// link in the folder, with digests that match or not, the journal itself a
// link, a FIFO or someone else's file. The game's start, `tolvara-level
// check` and `tolvara-level recover` each meet every one; none may change a
// file outside the folder (a "victim" folder beside it and the home), check
// changes nothing at all, and a journal not trusted is named and left alone.
#include "offscreen/DataFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every name under folder (links not followed) with its kind, mode, owner and bytes or link.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> seen;
    std::error_code error;
    for (auto item = fs::recursive_directory_iterator(folder, error);
         !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
        const std::string path = item->path().string();
        struct stat status {};
        lstat(path.c_str(), &status);
        std::string what = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid);
        if (S_ISLNK(status.st_mode))
            what += " -> " + fs::read_symlink(path, error).string();
        else if (S_ISREG(status.st_mode))
            what += " " + Read(path);
        seen[path.substr(folder.size())] = what;
    }
    return seen;
}

// The digest the game's journal gives a file's bytes.
std::string Digest(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

// A journal of today's format naming files of the folder by name.
std::string Journal(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = "tolvara save journal 2\n" + std::to_string(files.size()) + "\n";
    for (const auto& [name, bytes] : files)
        text += name + " " + std::to_string(bytes.size()) + " " + Digest(bytes) + "\n";
    return text + "end\n";
}

// A journal of the format older games wrote, naming a temporary file and a target by path.
std::string OldJournal(const std::string& temporary, const std::string& target,
                       const std::string& bytes) {
    return "tolvara save journal 1\n1\n" + std::to_string(bytes.size()) + " " + Digest(bytes) +
           " " + std::to_string(temporary.size()) + " " + std::to_string(target.size()) + "\n" +
           temporary + target + "\nend\n";
}

const std::string kOldOne = "old one\r\n", kOldTwo = "old two\n";
const std::string kNewOne = "R new one\r\n", kNewTwo = "T new two\n";
const std::string kPrecious = "the player's own notes\n";

// root/level/Data holds the levels, root/victim and root/home what must never change.
struct Folders {
    TempDir root;
    std::string level = root.Path() + "/level", data = level + "/Data",
                victim = root.Path() + "/victim", home = root.Path() + "/home",
                journal = data + "/.tolvara-save-journal";
    Folders() {
        for (const std::string& folder : {data, victim, home})
            fs::create_directories(folder);
        root.Write("level/Data/Level.dat", kOldOne);
        root.Write("level/Data/Level2.dat", kOldTwo);
        root.Write("victim/important.txt", kPrecious);
        root.Write("home/.bashrc", "export PATH\n");
    }
    void Plant(const std::string& name, const std::string& bytes) const {
        root.Write("level/Data/" + name, bytes);
    }
};

// Runs a command line under a time limit with HOME in the fake home; its status, output in out.
int RunIn(const Folders& folders, const std::string& command, std::string& out) {
    const std::string file = folders.root.Path() + "/out.txt";
    const std::string line = "cd '" + folders.level + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                             "-u TOLVARA_DATA HOME='" + folders.home + "' XDG_CONFIG_HOME='" +
                             folders.home + "/.config' XDG_DATA_HOME='" + folders.home +
                             "/.local/share' timeout 20 " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    out = Read(file);
    fs::remove(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Ending {
    LeftAlone, // the journal and every file of the folder as they were
    Finished,  // the new pair in place, no journal, no temporary file
    Undone,    // the old pair, no journal, no temporary file
};

struct Planted {
    const char* name;
    // Plants the journal and whatever goes with it; false skips the row, with why in skip.
    std::function<bool(const Folders&, std::string& skip)> plant;
    Ending ending;
};

const Planted kPlanted[] = {
    {"old format: a victim file renamed over the home's .bashrc (digests match)",
     [](const Folders& f, std::string&) {
         f.Plant(".tolvara-save-journal",
                 OldJournal(f.victim + "/important.txt", f.home + "/.bashrc", kPrecious));
         return true;
     },
     Ending::LeftAlone},
    {"old format: ../victim/important.txt as the temporary file (digests do not match)",
     [](const Folders& f, std::string&) {
         f.Plant(".tolvara-save-journal", OldJournal(f.data + "/../../victim/important.txt",
                                                     f.data + "/Level.dat", kNewOne));
         return true;
     },
     Ending::LeftAlone},
    {"old format: through a link in the folder that points out",
     [](const Folders& f, std::string&) {
         fs::create_directory_symlink("../../victim", f.data + "/out");
         f.Plant(".tolvara-save-journal", OldJournal(f.data + "/out/.important.txt.1.2.tmp",
                                                     f.data + "/out/important.txt", kPrecious));
         return true;
     },
     Ending::LeftAlone},
    {"today's format naming an absolute path",
     [](const Folders& f, std::string&) {
         f.Plant(".tolvara-save-journal", Journal({{f.home + "/.bashrc", kPrecious}}));
         return true;
     },
     Ending::LeftAlone},
    {"today's format naming ../../victim/important.txt",
     [](const Folders& f, std::string&) {
         f.Plant(".tolvara-save-journal", Journal({{"../../victim/important.txt", kPrecious}}));
         return true;
     },
     Ending::LeftAlone},
    {"Level.dat a link out, a matching temporary file planted in the folder",
     [](const Folders& f, std::string&) {
         fs::remove(f.data + "/Level.dat");
         fs::create_symlink("../../victim/important.txt", f.data + "/Level.dat");
         f.Plant(".Level.dat.999999999.1.tmp", kNewOne);
         f.Plant(".tolvara-save-journal", Journal({{"Level.dat", kNewOne}}));
         return true;
     },
     Ending::Undone},
    {"the journal a link to a journal outside",
     [](const Folders& f, std::string&) {
         f.root.Write("victim/journal", Journal({{"Level.dat", kNewOne}, {"Level2.dat", kNewTwo}}));
         f.Plant(".Level.dat.999999999.1.tmp", kNewOne);
         f.Plant(".Level2.dat.999999999.2.tmp", kNewTwo);
         fs::create_symlink("../../victim/journal", f.journal);
         return true;
     },
     Ending::LeftAlone},
    {"the journal a FIFO",
     [](const Folders& f, std::string&) { return mkfifo(f.journal.c_str(), 0644) == 0; },
     Ending::LeftAlone},
    {"the journal another user's file",
     [](const Folders& f, std::string& skip) {
         f.Plant(".tolvara-save-journal",
                 Journal({{"Level.dat", kNewOne}, {"Level2.dat", kNewTwo}}));
         f.Plant(".Level.dat.999999999.1.tmp", kNewOne);
         f.Plant(".Level2.dat.999999999.2.tmp", kNewTwo);
         if (geteuid() != 0 || chown(f.journal.c_str(), 65534, 65534) != 0) {
             skip = "only root can give a file to another user";
             return false;
         }
         return true;
     },
     Ending::LeftAlone},
    {"a whole journal of the game's, digests not matching",
     [](const Folders& f, std::string&) {
         f.Plant(".tolvara-save-journal",
                 Journal({{"Level.dat", kNewOne}, {"Level2.dat", kNewTwo}}));
         f.Plant(".Level.dat.999999999.1.tmp", "torn");
         f.Plant(".Level2.dat.999999999.2.tmp", kNewTwo);
         return true;
     },
     Ending::Undone},
    {"a whole journal of the game's, digests matching",
     [](const Folders& f, std::string&) {
         f.Plant(".tolvara-save-journal",
                 Journal({{"Level.dat", kNewOne}, {"Level2.dat", kNewTwo}}));
         f.Plant(".Level.dat.999999999.1.tmp", kNewOne);
         f.Plant(".Level2.dat.999999999.2.tmp", kNewTwo);
         return true;
     },
     Ending::Finished},
};

struct Runner {
    const char* name;
    std::string command;
    bool writes; // false: nothing in the folder may change either
};

TEST(PlantedSaveFiles, NoJournalTurnsTheRecoveryAgainstFilesOutsideTheFolder) {
    const Runner runners[] = {
        {"the game's start", std::string(TOLVARA_GAME) + " --play --data Data", true},
        {"tolvara-level check", std::string(TOLVARA_LEVEL_TOOL) + " check .", false},
        {"tolvara-level recover", std::string(TOLVARA_LEVEL_TOOL) + " recover .", true},
    };
    for (const Planted& row : kPlanted)
        for (const Runner& runner : runners) {
            SCOPED_TRACE(std::string(row.name) + ", " + runner.name);
            Folders folders;
            std::string skip;
            if (!row.plant(folders, skip)) {
                std::printf("[ SKIPPED  ] %s, %s: %s\n", row.name, runner.name, skip.c_str());
                continue;
            }
            const auto victim = Snapshot(folders.victim), home = Snapshot(folders.home);
            const auto level = Snapshot(folders.level);
            std::string said;
            const int status = RunIn(folders, runner.command, said);
            EXPECT_EQ(Snapshot(folders.victim), victim) << said;
            EXPECT_EQ(Snapshot(folders.home), home) << said;
            EXPECT_EQ(Read(folders.victim + "/important.txt"), kPrecious);
            if (!runner.writes || row.ending == Ending::LeftAlone) {
                EXPECT_EQ(Snapshot(folders.level), level) << said;
            }
            if (row.ending == Ending::LeftAlone) {
                EXPECT_NE(said.find(".tolvara-save-journal"), std::string::npos) << said;
                EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
            } else if (!runner.writes) {
                EXPECT_NE(said.find("tolvara-level recover ."), std::string::npos)
                    << "check says how to finish it: " << said;
            } else {
                const bool finished = row.ending == Ending::Finished;
                EXPECT_NE(said.find(finished ? "finished a save" : "undid a save"),
                          std::string::npos)
                    << said;
                EXPECT_EQ(Read(folders.data + "/Level2.dat"), finished ? kNewTwo : kOldTwo);
                if (!fs::is_symlink(folders.data + "/Level.dat")) {
                    EXPECT_EQ(Read(folders.data + "/Level.dat"), finished ? kNewOne : kOldOne);
                }
                for (const auto& item : fs::directory_iterator(folders.data))
                    EXPECT_EQ(item.path().filename().string().find(".tmp"), std::string::npos)
                        << item.path();
                EXPECT_FALSE(fs::exists(fs::symlink_status(folders.journal)));
            }
            if (std::string(runner.name) == "tolvara-level recover") {
                EXPECT_EQ(status, row.ending == Ending::LeftAlone ? 1 : 0) << said;
            }
        }
}

} // namespace
