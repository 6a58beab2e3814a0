// FileWrites: writing through a temporary file beside the target, flushed to disk and renamed
// over it only when complete, in a held folder or beside a path; a new file that never
// replaces one; the write seam for tests and the file-size signal ignored.
#include "platform/Files.h"

#include "platform/FileMessages.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileMessages;

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

static std::atomic<FileWriteFunction> writeSeam{nullptr};

void SetFileWriteSeam(FileWriteFunction write) {
    writeSeam.store(write);
}

static ssize_t WriteSome(int fd, const void* data, std::size_t size) {
    FileWriteFunction seam = writeSeam.load();
    return seam != nullptr ? seam(fd, data, size) : ::write(fd, data, size);
}

// A temporary file beside name in folder that did not exist before: its descriptor, or -1 with
// errno set; temporary is its name in the folder.
static int CreateTemporaryIn(const HeldFolder& folder, const std::string& name,
                             std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        temporary = "." + name + suffix;
        const int fd = ::openat(folder.Fd(), temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of bytes to fd and flushes them to the disk; the system's reason on failure.
static std::string WriteAllAndSync(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = WriteSome(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return SystemReason(errno);
        }
        if (wrote == 0)
            return SystemReason(ENOSPC);
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0)
        return SystemReason(errno);
    return "";
}

std::string WriteTemporaryIn(const HeldFolder& folder, const std::string& name,
                             const std::string& bytes, int mode, const struct stat* old,
                             std::string& temporary) {
    const std::string path = folder.ShownPath(name);
    const int fd = CreateTemporaryIn(folder, name, temporary);
    if (fd < 0) {
        temporary.clear();
        return Named(path, "cannot create a temporary file beside it: " + SystemReason(errno));
    }
    // The new file keeps the old one's permissions, or takes those asked for.
    if (mode != kDefaultFileMode)
        ::fchmod(fd, static_cast<mode_t>(mode) & 07777);
    else if (old != nullptr)
        ::fchmod(fd, old->st_mode & 07777);
    std::string reason = WriteAllAndSync(fd, bytes);
    if (::close(fd) != 0 && reason.empty())
        reason = SystemReason(errno);
    if (!reason.empty()) {
        ::unlinkat(folder.Fd(), temporary.c_str(), 0);
        temporary.clear();
        return Named(path, reason);
    }
    return "";
}

// Flushes a held folder, so that a rename in it survives a crash. Best effort: some file
// systems refuse it, and the file itself is already complete.
static void SyncFolder(const HeldFolder& folder) {
    ::fsync(folder.Fd());
}

std::string PutTemporaryInPlaceIn(const HeldFolder& folder, const std::string& temporary,
                                  const std::string& name) {
    if (::renameat(folder.Fd(), temporary.c_str(), folder.Fd(), name.c_str()) != 0)
        return Named(folder.ShownPath(name), SystemReason(errno));
    SyncFolder(folder);
    return "";
}

std::string WriteFileReplacingIn(const HeldFolder& folder, const std::string& name,
                                 const std::string& bytes, int mode) {
    const std::string path = folder.ShownPath(name);
    struct stat status;
    const bool exists = ::fstatat(folder.Fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return Named(path, SystemReason(errno));
    if (exists && !S_ISREG(status.st_mode))
        return Named(path, NotRegular(status.st_mode) + "; left as it is");
    std::string temporary;
    std::string problem =
        WriteTemporaryIn(folder, name, bytes, mode, exists ? &status : nullptr, temporary);
    if (!problem.empty())
        return problem;
    if (::renameat(folder.Fd(), temporary.c_str(), folder.Fd(), name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder.Fd(), temporary.c_str(), 0);
        return Named(path, SystemReason(error));
    }
    SyncFolder(folder);
    return "";
}

// The folder part of path ("." for a bare name) and the name part.
static void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The folder of path held, and the name in it; why not, or empty.
static std::string HoldFolderOf(const std::string& path, HeldFolder& folder, std::string& name) {
    std::string folderPath;
    SplitPath(path, folderPath, name);
    const std::string problem = OpenFolder(folderPath, folder);
    return problem.empty() ? "" : Named(path, "its folder: " + problem);
}

std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes, int mode,
                                 std::string& temporary) {
    HeldFolder folder;
    std::string name;
    std::string problem = HoldFolderOf(path, folder, name);
    if (!problem.empty())
        return problem;
    struct stat status;
    const bool exists =
        ::fstatat(folder.Fd(), name.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode);
    problem = WriteTemporaryIn(folder, name, bytes, mode, exists ? &status : nullptr, temporary);
    if (problem.empty())
        temporary = folder.ShownPath(temporary);
    return problem;
}

std::string PutTemporaryInPlace(const std::string& temporary, const std::string& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return Named(path, SystemReason(errno));
    HeldFolder folder;
    std::string name;
    if (HoldFolderOf(path, folder, name).empty())
        SyncFolder(folder);
    return "";
}

std::string WriteFileReplacing(const std::string& path, const std::string& bytes, int mode) {
    HeldFolder folder;
    std::string name;
    const std::string problem = HoldFolderOf(path, folder, name);
    return problem.empty() ? WriteFileReplacingIn(folder, name, bytes, mode) : problem;
}

std::string WriteNewFile(const std::string& path, const std::string& bytes, bool* exists,
                         int mode) {
    if (exists != nullptr)
        *exists = false;
    HeldFolder folder;
    std::string name;
    std::string problem = HoldFolderOf(path, folder, name);
    if (!problem.empty())
        return problem;
    struct stat status;
    if (::fstatat(folder.Fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (exists != nullptr)
            *exists = true;
        return Named(path, "a file of that name already exists");
    }
    std::string temporary;
    problem = WriteTemporaryIn(folder, name, bytes, mode, nullptr, temporary);
    if (!problem.empty())
        return problem;
    const int fd = folder.Fd();
    // Put it in place only if the name is still free, whatever came in meanwhile.
#ifdef TOLVARA_WEB_BUILD
    // The page's file system has neither renameat2 nor hard links, and no
    // other program writes to it: the name found free above is free still.
    int result = ::renameat(fd, temporary.c_str(), fd, name.c_str());
#else
    int result = ::renameat2(fd, temporary.c_str(), fd, name.c_str(), RENAME_NOREPLACE);
#endif
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        result = ::linkat(fd, temporary.c_str(), fd, name.c_str(), 0);
        const int error = errno;
        ::unlinkat(fd, temporary.c_str(), 0);
        errno = error;
    }
    if (result != 0) {
        const int error = errno;
        ::unlinkat(fd, temporary.c_str(), 0);
        if (error == EEXIST) {
            if (exists != nullptr)
                *exists = true;
            return Named(path, "a file of that name already exists");
        }
        return Named(path, SystemReason(error));
    }
    SyncFolder(folder);
    return "";
}
