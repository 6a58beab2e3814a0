// Files that are not what they seem, as every reader of the programs meets them: a FIFO, the
// endless devices, links to them, sparse files of gigabytes with no line end, a directory, an
// unreadable file, a symlink loop. Each reader runs in a child process with a time limit, so a
// reader that waits or never ends fails its row instead of hanging the test; each must answer
// with the right result and a message naming the file and the reason.
#include "launch/DataFolder.h"
#include "game/Screenshots.h"
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "platform/Files.h"
#include "world/LevelCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Far beyond what any of these readers needs on a file it can take; a reader that waits for
// another process or reads on without end runs into it.
constexpr int kTimeLimitSeconds = 10;

// What a reader said, from the child process it ran in.
struct Outcome {
    bool finished = false; // false: killed at the time limit, or it crashed
    std::string text;      // what the reader returned
    std::string how;       // how the child ended, when it did not finish
};

// Runs work in a child process and waits for it at most kTimeLimitSeconds.
Outcome RunLimited(const std::function<std::string()>& work) {
    Outcome outcome;
    int ends[2];
    if (pipe(ends) != 0) {
        outcome.how = "no pipe";
        return outcome;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string text = work();
        const char* at = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t wrote = write(ends[1], at, left);
            if (wrote <= 0)
                break;
            at += wrote;
            left -= static_cast<size_t>(wrote);
        }
        _exit(0);
    }
    close(ends[1]);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{ends[0], POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        outcome.text.append(buffer, static_cast<size_t>(got));
    }
    close(ends[0]);
    if (timedOut)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.finished = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (timedOut)
        outcome.how = "still busy after " + std::to_string(kTimeLimitSeconds) + " s";
    else if (WIFSIGNALED(status))
        outcome.how = "killed by signal " + std::to_string(WTERMSIG(status));
    return outcome;
}

// A file of `size` bytes that takes no room on the disk: all zeros, no line end.
bool MakeSparse(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool made = ftruncate(fd, size) == 0;
    close(fd);
    return made;
}

struct Hostile {
    const char* name;
    // Puts the file at path; false when it cannot be made here, with why in skip.
    std::function<bool(const std::string& path, std::string& skip)> make;
    // The reason every reader gives; "" for a regular file that can be read (the sparse ones).
    const char* reason;
};

std::function<bool(const std::string&, std::string&)> LinkTo(const std::string& target) {
    return [target](const std::string& path, std::string&) {
        return symlink(target.c_str(), path.c_str()) == 0;
    };
}

std::vector<Hostile> HostileFiles(const std::string& scratch) {
    const std::string fifo = scratch + "/a-fifo";
    return {
        {"a FIFO",
         [](const std::string& path, std::string&) { return mkfifo(path.c_str(), 0644) == 0; },
         "not a regular file (a FIFO)"},
        {"a link to a FIFO",
         [fifo](const std::string& path, std::string& skip) {
             return (access(fifo.c_str(), F_OK) == 0 || mkfifo(fifo.c_str(), 0644) == 0) &&
                    LinkTo(fifo)(path, skip);
         },
         "not a regular file (a FIFO)"},
        {"/dev/zero", LinkTo("/dev/zero"), "not a regular file (a character device)"},
        {"/dev/urandom", LinkTo("/dev/urandom"), "not a regular file (a character device)"},
        {"a link to a link to /dev/zero",
         [scratch](const std::string& path, std::string& skip) {
             const std::string middle = scratch + "/to-zero";
             return (access(middle.c_str(), F_OK) == 0 ||
                     symlink("/dev/zero", middle.c_str()) == 0) &&
                    LinkTo(middle)(path, skip);
         },
         "not a regular file (a character device)"},
        {"2^31 + 1 bytes with no line end",
         [](const std::string& path, std::string&) {
             return MakeSparse(path, (off_t{1} << 31) + 1);
         },
         ""},
        {"4 GiB sparse",
         [](const std::string& path, std::string&) { return MakeSparse(path, off_t{4} << 30); },
         ""},
        {"a directory",
         [](const std::string& path, std::string&) { return mkdir(path.c_str(), 0755) == 0; },
         "not a regular file (a directory)"},
        {"an unreadable file",
         [](const std::string& path, std::string& skip) {
             if (geteuid() == 0) {
                 skip = "run as root, which reads every file";
                 return false;
             }
             std::ofstream(path) << "level\n";
             return chmod(path.c_str(), 0) == 0;
         },
         "permission denied"},
        {"a symlink loop",
         [](const std::string& path, std::string&) {
             return symlink(path.c_str(), path.c_str()) == 0;
         },
         "a symlink loop"},
    };
}

// The outcome of a reader given a file that is refused must name the file and the reason.
void ExpectRefusal(const Outcome& outcome, const std::string& path, const std::string& reason,
                   const char* reader) {
    SCOPED_TRACE(reader);
    ASSERT_TRUE(outcome.finished) << outcome.how;
    EXPECT_NE(outcome.text.find(path + ": " + reason), std::string::npos) << outcome.text;
}

std::string RunShell(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        const int status = pclose(pipe);
        output += "\nexit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return output;
}

TEST(HostileFiles, EveryReaderAnswersInTimeWithTheFileAndTheReason) {
    TempDir dir;
    for (const Hostile& hostile : HostileFiles(dir.Path())) {
        SCOPED_TRACE(hostile.name);
        // Each kind in a folder of its own, as the Data folder and as a config folder.
        static int n = 0;
        const std::string root = dir.Path() + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/Data").c_str(), 0755), 0);
        const std::string level = root + "/Data/Level.dat";
        std::string skip;
        if (!hostile.make(level, skip)) {
            ASSERT_FALSE(skip.empty()) << "the file could not be made";
            std::cout << "[ SKIPPED  ] row \"" << hostile.name << "\": " << skip << "\n";
            continue;
        }
        dir.Write("case" + std::to_string(n - 1) + "/Data/Level2.dat", UniformLevel('.'));
        const std::string picture = root + "/muro.jpg";
        const std::string userDirs = root + "/user-dirs.dirs";
        ASSERT_EQ(symlink(level.c_str(), picture.c_str()), 0);
        ASSERT_EQ(symlink(level.c_str(), userDirs.c_str()), 0);
        const std::string reason = hostile.reason;

        // The game's level reader: refuses, or takes the first row of NUL cells and stops.
        const Outcome levelRead = RunLimited([&] {
            try {
                int cells = 0;
                ReadLevelGrid(level, [&](int, int, char) { ++cells; });
                return "read " + std::to_string(cells) + " cells";
            } catch (const LevelFileError& error) {
                return std::string(error.what());
            }
        });
        if (reason.empty()) {
            ASSERT_TRUE(levelRead.finished) << levelRead.how;
            EXPECT_EQ(levelRead.text, "read 40 cells") << "one line of NULs, cut at the limit";
        } else {
            ExpectRefusal(levelRead, level, reason, "level reader");
        }

        // The picture loader.
        const Outcome pictureRead = RunLimited([&] {
            DecodedPicture decoded;
            std::string error;
            DecodeJpegFile(picture, kMaxPictureSide, decoded, error);
            return picture + ": " + error;
        });
        ExpectRefusal(pictureRead, picture,
                      reason.empty() ? "Not a JPEG file: starts with 0x00 0x00" : reason,
                      "picture loader");

        // The pictures-folder reader: passes over the file to ~/Pictures.
        const Outcome folderRead = RunLimited([&] {
            return FindPicturesFolder("/home/ana", root.c_str()); // reads root/user-dirs.dirs
        });
        ASSERT_TRUE(folderRead.finished) << folderRead.how;
        EXPECT_EQ(folderRead.text, "/home/ana/Pictures");

        // The data search: a sparse Level.dat is a regular file and will do; the game reads it
        // only as far as the limit.
        const Outcome search = RunLimited([&] { return DataFolderProblem(root + "/Data"); });
        ASSERT_TRUE(search.finished) << search.how;
        EXPECT_EQ(search.text, reason.empty() ? "" : "Level.dat in it: " + reason);

        // tolvara-level check: cannot read (2) naming the file and why, or a too-long finding (1).
        const Outcome check = RunLimited(
            [&] { return RunShell(std::string(TOLVARA_LEVEL_TOOL) + " check " + root + " 2>&1"); });
        ASSERT_TRUE(check.finished) << check.how;
        if (reason.empty()) {
            EXPECT_NE(check.text.find(level + ": file is longer than 1048576 bytes"),
                      std::string::npos)
                << check.text;
            EXPECT_NE(check.text.find("\nexit 1"), std::string::npos) << check.text;
        } else {
            EXPECT_NE(check.text.find("cannot read " + level + ": " + reason), std::string::npos)
                << check.text;
            EXPECT_NE(check.text.find("\nexit 2"), std::string::npos) << check.text;
        }
    }
}

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(HostileFiles, TheMapNeverLosesTheFileItWasToReplace) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir.Path() + "/Data").c_str(), 0755), 0);
    dir.Write("Data/Level.dat", UniformLevel('.'));
    dir.Write("Data/Level2.dat", UniformLevel('.'));
    std::string old(100 * 1024, 'p');
    const std::string png = dir.Write("map.png", old);
    const std::string tool = std::string(TOLVARA_LEVEL_TOOL) + " map " + dir.Path() + " ";

    // Under a 4 KiB file-size limit the new map does not fit.
    std::string said = RunShell("sh -c 'ulimit -f 4; exec " + tool + png + "' 2>&1");
    EXPECT_NE(said.find("cannot write " + png + ": the file-size limit is reached"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nexit 1"), std::string::npos) << said;
    EXPECT_EQ(Slurp(png), old) << "the old map is whole";

    // A device node in its place is refused and stays a device node.
    const std::string full = dir.Path() + "/full";
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        said = RunShell(tool + full + " 2>&1");
        EXPECT_NE(said.find(full + ": not a regular file (a character device)"), std::string::npos)
            << said;
        struct stat status;
        ASSERT_EQ(lstat(full.c_str(), &status), 0) << "the node is still there";
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    } else {
        std::cout << "[ SKIPPED  ] /dev/full copy: mknod is not permitted here\n";
    }

    // With no limit the map replaces the old file whole.
    said = RunShell(tool + png + " 2>&1");
    EXPECT_NE(said.find("\nexit 0"), std::string::npos) << said;
    EXPECT_EQ(Slurp(png).substr(1, 3), "PNG");
}

} // namespace
