// Files: reads that take only regular files, writes that never lose the old file.
#include "platform/Files.h"
#include "offscreen/DataFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell the two apart has to check for the file as well.
std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The names include "." and "..", which the expected sets must therefore list. A folder that
// cannot be opened gives an empty set.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// A picture-sized file with bytes that are easy to tell apart from others.
std::string Pattern(std::size_t size, char seed) {
    // Byte i is seed + 7i, cut to eight bits: 'a' gives 97, 104, 111 and so on. Patterns with
    // different seeds differ at every position, so even a partly overwritten file is noticed.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// The result of WriteFileReplacing run in a child process under a file-size limit.
std::string WriteUnderSizeLimit(const std::string& path, const std::string& bytes, rlim_t limit) {
    // The limit is set in a child because it holds for a whole process, and a lowered hard limit
    // cannot be raised again without privilege. The pipe brings the reason back to the test.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // This has to come before the write. Going over the limit raises SIGXFSZ, which by default
        // kills the process; with the signal ignored, the write fails with an error that can be
        // reported.
        IgnoreFileSizeSignal();
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        const std::string reason = WriteFileReplacing(path, bytes);
        // The size limit holds for regular files and not for pipes, so the reason still gets
        // through.
        ssize_t ignored = write(pipeEnds[1], reason.data(), reason.size());
        (void)ignored;
        // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the
        // test program's pending output is not printed twice.
        _exit(0);
    }
    // The parent's copy of the write end must be closed before reading. While it is open, read
    // never reports the end of the data and the loop below would hang.
    close(pipeEnds[1]);
    std::string reason;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        reason.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A killed child has no reason to give, so this text stands in for it. It lacks the words the
    // row looks for, and the row fails with the signal's number shown.
    if (!WIFEXITED(status))
        return "the child was killed by signal " + std::to_string(WTERMSIG(status));
    return reason;
}

// Stands in for write: calls by turns write at most 100 bytes and fail with ENOSPC. The count is
// kept between uses, so a use that makes an odd number of calls would have the next one begin with
// the failure.
ssize_t DiskFullAfterAFewBytes(int fd, const void* data, std::size_t size) {
    // The first write goes partly through, as on a disk that fills up meanwhile.
    static thread_local int calls = 0;
    if (calls++ % 2 == 0)
        return write(fd, data, size < 100 ? size : 100);
    errno = ENOSPC;
    return -1;
}

// Each row makes its target in a folder of its own, records what is there, runs a write that must
// fail, and then checks the reason and that the folder is as it was.
TEST(WriteFileReplacing, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string old = Pattern(100 * 1024, 'a');
    const std::string fresh = Pattern(120 * 1024, 'q');

    struct Case {
        const char* name;
        // Makes the target (and whatever it needs); returns false to skip the row, with why.
        std::function<bool(const std::string& target, std::string& skip)> make;
        std::function<std::string(const std::string& target)> write;
        const char* reason; // in the returned text
    };
    auto plainOld = [&](const std::string& target, std::string&) {
        std::ofstream(target, std::ios::binary) << old;
        return true;
    };
    auto plainWrite = [&](const std::string& target) { return WriteFileReplacing(target, fresh); };
    const Case cases[] = {
        {"an existing file under a file-size limit", plainOld,
         [&](const std::string& target) { return WriteUnderSizeLimit(target, fresh, 4096); },
         "file-size limit"},
        {"a disk that fills up", plainOld,
         [&](const std::string& target) {
             // The seam stays set until it is replaced, so it is taken away before the lambda
             // returns; otherwise the rows after this one would write through it too.
             SetFileWriteSeam(DiskFullAfterAFewBytes);
             std::string reason = WriteFileReplacing(target, fresh);
             SetFileWriteSeam(nullptr);
             return reason;
         },
         "no space left"},
        {"a copy of /dev/full",
         [&](const std::string& target, std::string& skip) {
             // Making a device node usually needs privilege. Without it the row is skipped with
             // the reason, so the test can also run as an ordinary user.
             if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                 skip = std::string("mknod is not permitted here: ") + std::strerror(errno);
                 return false;
             }
             return true;
         },
         plainWrite, "not a regular file (a character device)"},
        {"a symbolic link to a file",
         [&](const std::string& target, std::string&) {
             // The link's file lies beside it under ".real", the name by which the check at the
             // end of the loop finds it again.
             std::ofstream(target + ".real", std::ios::binary) << old;
             return symlink((target + ".real").c_str(), target.c_str()) == 0;
         },
         plainWrite, "not a regular file (a symbolic link)"},
        {"a dangling symbolic link",
         [&](const std::string& target, std::string&) {
             return symlink((dir.Path() + "/nowhere").c_str(), target.c_str()) == 0;
         },
         plainWrite, "not a regular file (a symbolic link)"},
        {"a directory",
         [&](const std::string& target, std::string&) { return mkdir(target.c_str(), 0755) == 0; },
         plainWrite, "not a regular file (a directory)"},
        {"a FIFO",
         [&](const std::string& target, std::string&) { return mkfifo(target.c_str(), 0644) == 0; },
         plainWrite, "not a regular file (a FIFO)"},
        {"a folder that is not there", [&](const std::string&, std::string&) { return true; },
         [&](const std::string& target) {
             // The missing folder is the target's name with "-missing" added, so nothing ever
             // exists at the target itself and the checks on the old file are passed over.
             return WriteFileReplacing(target + "-missing/map.png", fresh);
         },
         "no such file or folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.Path() + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string target = folder + "/map.png";
        std::string skip;
        if (!c.make(target, skip)) {
            // A false from make counts as a skip only when it comes with a reason. Without one the
            // fixture itself failed, and the whole test stops.
            ASSERT_FALSE(skip.empty()) << "the fixture could not be made";
            std::cout << "[ SKIPPED  ] row \"" << c.name << "\": " << skip << "\n";
            continue;
        }
        struct stat before;
        // lstat looks at the link and not at what it points to. With stat the dangling link would
        // seem not to exist, and its checks would be left out.
        const bool existed = lstat(target.c_str(), &before) == 0;
        // Only a regular file is read. Opening a FIFO would wait for a writer, and the device
        // would give zero bytes without end.
        const std::string oldBytes = existed && S_ISREG(before.st_mode) ? Slurp(target) : "";
        const std::set<std::string> namesBefore = Names(folder);

        const std::string reason = c.write(target);
        // A write that wrongly succeeds returns an empty text, which contains no reason, so it
        // fails here too.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_NE(reason.find("map.png"), std::string::npos) << "names the file: " << reason;
        EXPECT_EQ(Names(folder), namesBefore) << "no temporary file is left behind";
        if (existed) {
            struct stat after;
            ASSERT_EQ(lstat(target.c_str(), &after), 0) << "the target is still there";
            EXPECT_EQ(after.st_mode, before.st_mode);
            // The inode tells an untouched file from one replaced by a new file with the same
            // bytes and mode.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the very same file";
            if (S_ISREG(before.st_mode)) {
                EXPECT_EQ(Slurp(target), oldBytes) << "byte-identical";
            }
        }
        // Of the two link rows only the first has a ".real" file; access keeps the dangling one
        // out.
        if (existed && S_ISLNK(before.st_mode) && access((target + ".real").c_str(), F_OK) == 0) {
            EXPECT_EQ(Slurp(target + ".real"), old) << "the link's file is untouched";
        }
    }
}

TEST(WriteFileReplacing, ReplacesAWholeFileKeepingItsPermissions) {
    TempDir dir;
    const std::string target = dir.Write("level.dat", Pattern(5000, 'x'));
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so
    // permissions that were not carried over show up.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string fresh = Pattern(3, 'k');
    EXPECT_EQ(WriteFileReplacing(target, fresh), "");
    EXPECT_EQ(Slurp(target), fresh) << "a shorter file leaves no tail of the old one";
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{".", "..", "level.dat"}));

    const std::string created = dir.Path() + "/new.png";
    EXPECT_EQ(WriteFileReplacing(created, ""), "") << "an empty file is a file too";
    EXPECT_EQ(Slurp(created), "");
    // Slurp gives "" for a missing file as well, so only this shows that the empty file was really
    // made.
    EXPECT_EQ(access(created.c_str(), F_OK), 0);
}

TEST(WriteNewFile, NeverReplacesANameThatIsTaken) {
    TempDir dir;
    const std::string taken = dir.Write("shot.png", "old");
    const std::string dangling = dir.Path() + "/dangling.png";
    // The link's own name is taken although opening it would find nothing. A write that followed
    // it would create "nowhere", which is looked for below.
    ASSERT_EQ(symlink((dir.Path() + "/nowhere").c_str(), dangling.c_str()), 0);
    bool exists = false;
    for (const std::string& path : {taken, dangling}) {
        SCOPED_TRACE(path);
        std::string reason = WriteNewFile(path, "new", &exists);
        EXPECT_TRUE(exists);
        EXPECT_NE(reason.find("already exists"), std::string::npos) << reason;
    }
    EXPECT_EQ(Slurp(taken), "old");
    EXPECT_EQ(access((dir.Path() + "/nowhere").c_str(), F_OK), -1) << "the link is not followed";

    EXPECT_EQ(WriteNewFile(dir.Path() + "/free.png", "new", &exists), "");
    // The loop left exists true, so false here shows that WriteNewFile sets it on success too.
    EXPECT_FALSE(exists);
    EXPECT_EQ(Slurp(dir.Path() + "/free.png"), "new");
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{".", "..", "shot.png", "dangling.png", "free.png"}));
}

TEST(ReadRegularFile, TakesUpToTheLimitAndTellsWhenTheFileWasLonger) {
    TempDir dir;
    struct Case {
        std::size_t size, limit;
        bool cut;
    };
    // The edge is at the limit itself: 10 bytes with a limit of 10 are whole, and 11 are cut to
    // 10.
    const Case cases[] = {
        {0, 10, false}, {9, 10, false}, {10, 10, false}, {11, 10, true}, {200000, 70000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        const std::string bytes = Pattern(c.size, 'r');
        const std::string path = dir.Write("f", bytes);
        std::string contents = "stale";
        // Both results start out wrong, the text as "stale" and the flag as the opposite of what
        // is expected, so a result that is never written fails the row.
        bool cut = !c.cut;
        EXPECT_EQ(ReadRegularFile(path, c.limit, contents, &cut), "");
        EXPECT_EQ(contents, bytes.substr(0, c.limit));
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFileNamingItAndWhy) {
    TempDir dir;
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    const std::string fifo = dir.Path() + "/muro.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string loop = dir.Path() + "/loop";
    // The link points to itself, so resolving it never comes to an end and the system gives up
    // with ELOOP.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    struct Case {
        std::string path, message;
    };
    // The 5000-letter name is beyond Linux's path limit of 4096 bytes, and its row looks only for
    // the reason. In the last row the line break of the name must come back as a backslash and an
    // n.
    const Case cases[] = {
        {fifo, fifo + ": not a regular file (a FIFO)"},
        {dir.Path(), dir.Path() + ": not a regular file (a directory)"},
        {"/dev/zero", "/dev/zero: not a regular file (a character device)"},
        {loop, loop + ": a symlink loop"},
        {dir.Path() + "/none", dir.Path() + "/none: no such file or folder"},
        {dir.Path() + "/" + std::string(5000, 'n'), "the path is too long"},
        {dir.Path() + "/bad\nline", dir.Path() + "/bad\\nline: no such file or folder"},
    };
    for (const Case& c : cases) {
        std::string contents = "stale";
        const std::string message = ReadRegularFile(c.path, 1000, contents);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // A refused read also empties the caller's string, so old contents cannot be taken for the
        // file's.
        EXPECT_EQ(contents, "");
    }
}

TEST(EscapeForMessage, ControlCharactersCannotForgeLinesOrTerminalSequences) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Data/Level.dat", "Data/Level.dat"},
        {"a\nError: fake", "a\\nError: fake"},
        {"\r\t\x1b[2J\x7f", "\\r\\t\\e[2J\\x7f"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"Imágenes/ñ", "Imágenes/ñ"},
        {"\xc2\x9b"
         "31m",
         "\\u009b31m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeForMessage(c.in), c.out) << c.out;
}

} // namespace
