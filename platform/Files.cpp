// Files: regular-file-only reads and writes that never lose the old file.
#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static std::atomic<FileWriteFunction> writeSeam{nullptr};

void SetFileWriteSeam(FileWriteFunction write) {
    writeSeam.store(write);
}

static ssize_t WriteSome(int fd, const void* data, std::size_t size) {
    FileWriteFunction seam = writeSeam.load();
    return seam != nullptr ? seam(fd, data, size) : ::write(fd, data, size);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string SystemReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission denied";
    case ELOOP:
        return "a symlink loop";
    case ENAMETOOLONG:
        return "the path is too long";
    case ENOENT:
        return "no such file or folder";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case ENOSPC:
        return "no space left on the device";
    case EFBIG:
        return "the file-size limit is reached";
    case EDQUOT:
        return "the disk quota is used up";
    case EROFS:
        return "a read-only file system";
    default:
        return std::strerror(error);
    }
}

std::string FileKindName(mode_t mode) {
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "an unknown kind of file";
}

std::string EscapeForMessage(const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xc2 && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) { // a C1 control in UTF-8
                out += "\\u00";
                out += hex[next >> 4];
                out += hex[next & 15];
                ++i;
                continue;
            }
        }
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case 0x1b:
            out += "\\e";
            break;
        default:
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

static std::string Named(const std::string& path, const std::string& reason) {
    return EscapeForMessage(path) + ": " + reason;
}

// A refusal: the reason, and errno left as the system set it (EINVAL for a file that is not a
// regular one), for callers that tell a missing file apart.
static int Refuse(std::string& reason, int error, const std::string& why) {
    reason = why;
    errno = error;
    return -1;
}

static std::string NotRegular(mode_t mode) {
    return "not a regular file (" + FileKindName(mode) + ")";
}

int OpenRegularFileWithReason(const std::string& path, std::string& reason) {
    // Look before opening, so that a device is never opened at all (opening some has effects);
    // then check the descriptor itself, which is what is read.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return Refuse(reason, errno, SystemReason(errno));
    if (!S_ISREG(status.st_mode))
        return Refuse(reason, EINVAL, NotRegular(status.st_mode));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(reason, errno, SystemReason(errno));
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return Refuse(reason, error, SystemReason(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Refuse(reason, EINVAL, NotRegular(status.st_mode));
    }
    reason.clear();
    return fd;
}

// The system's own folders: a save never writes into one through a link.
static const char* const kSystemFolders[] = {"/proc",  "/dev",   "/sys",    "/run",  "/boot",
                                             "/etc",   "/usr",   "/bin",    "/sbin", "/lib",
                                             "/lib32", "/lib64", "/libx32", "/var",  "/opt"};

static bool InSystemFolder(const std::string& real) {
    for (const char* folder : kSystemFolders) {
        const std::size_t length = std::strlen(folder);
        if (real.compare(0, length, folder) == 0 && (real.size() == length || real[length] == '/'))
            return true;
    }
    return real.find('/', 1) == std::string::npos; // right in "/"
}

std::string FollowToOwnFile(const std::string& path, std::string& real) {
    real = path;
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "" : Named(path, SystemReason(errno));
    if (S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return Named(path, "cannot follow its link: " + SystemReason(errno));
        real = resolved;
        std::free(resolved);
        if (InSystemFolder(real))
            return Named(path, "its link leads into a system folder (" + EscapeForMessage(real) +
                                   "); not saved through it");
        if (::stat(real.c_str(), &status) != 0)
            return Named(path, "cannot follow its link: " + SystemReason(errno));
    }
    if (!S_ISREG(status.st_mode))
        return Named(path, NotRegular(status.st_mode));
    // The owner itself, not access(): root may write anyone's file, but a save must not.
    if (status.st_uid != ::geteuid())
        return Named(path, "owned by another user (uid " + std::to_string(status.st_uid) +
                               "); a save replaces only your own files");
    const std::size_t slash = real.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : real.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return Named(path, "its folder " + EscapeForMessage(folder) +
                               " cannot be written: " + SystemReason(errno));
    return "";
}

int OpenRegularFile(const std::string& path, std::string& problem) {
    const int fd = OpenRegularFileWithReason(path, problem);
    if (fd < 0) {
        const int error = errno;
        problem = Named(path, problem);
        errno = error;
    }
    return fd;
}

std::string ReadUpTo(int fd, std::size_t limit, std::string& contents) {
    contents.clear();
    struct stat status;
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        contents.reserve(static_cast<std::size_t>(status.st_size) < limit
                             ? static_cast<std::size_t>(status.st_size)
                             : limit);
    char buffer[65536];
    while (contents.size() < limit) {
        std::size_t want = limit - contents.size();
        if (want > sizeof buffer)
            want = sizeof buffer;
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return SystemReason(errno);
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return "";
}

std::string ReadRegularFile(const std::string& path, std::size_t limit, std::string& contents,
                            bool* cutShort) {
    contents.clear();
    if (cutShort != nullptr)
        *cutShort = false;
    std::string problem;
    const int fd = OpenRegularFile(path, problem);
    if (fd < 0)
        return problem;
    std::string reason = ReadUpTo(fd, limit, contents);
    if (reason.empty() && contents.size() == limit && cutShort != nullptr) {
        // One byte more tells a file of exactly `limit` bytes from a longer one.
        char extra;
        ssize_t got;
        do
            got = ::read(fd, &extra, 1);
        while (got < 0 && errno == EINTR);
        *cutShort = got > 0;
    }
    ::close(fd);
    if (!reason.empty()) {
        contents.clear();
        return Named(path, reason);
    }
    return "";
}

std::string ReadFileToCopy(const std::string& path, std::size_t limit, std::string& contents) {
    bool cutShort = false;
    std::string problem = ReadRegularFile(path, limit, contents, &cutShort);
    if (problem.empty() && cutShort) {
        contents.clear();
        problem = path + ": too large to copy";
    }
    return problem;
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

// A temporary file beside path that did not exist before: its descriptor, or -1 with errno set.
static int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    std::string folder, name;
    SplitPath(path, folder, name);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        temporary = (folder == "/" ? "/" : folder + "/") + "." + name + suffix;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

// Flushes the folder that holds path, so that a rename into it survives a crash. Best effort:
// some file systems refuse it, and the file itself is already complete.
static void SyncFolderOf(const std::string& path) {
    std::string folder, name;
    SplitPath(path, folder, name);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Makes the complete temporary file, leaving it in place; empty, or why not. mode, when not
// kDefaultFileMode, is given to it as it is (no umask); else the old file's, when there is one.
static std::string WriteTemporary(const std::string& path, const std::string& bytes,
                                  const struct stat* old, int mode, std::string& temporary) {
    const int fd = CreateTemporaryBeside(path, temporary);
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
        ::unlink(temporary.c_str());
        temporary.clear();
        return Named(path, reason);
    }
    return "";
}

std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes, int mode,
                                 std::string& temporary) {
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    return WriteTemporary(path, bytes, exists ? &status : nullptr, mode, temporary);
}

std::string PutTemporaryInPlace(const std::string& temporary, const std::string& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return Named(path, SystemReason(errno));
    SyncFolderOf(path);
    return "";
}

std::string WriteFileReplacing(const std::string& path, const std::string& bytes, int mode) {
    struct stat status;
    const bool exists = ::lstat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return Named(path, SystemReason(errno));
    if (exists && !S_ISREG(status.st_mode))
        return Named(path, NotRegular(status.st_mode) + "; left as it is");
    std::string temporary;
    std::string problem = WriteTemporary(path, bytes, exists ? &status : nullptr, mode, temporary);
    if (!problem.empty())
        return problem;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Named(path, SystemReason(error));
    }
    SyncFolderOf(path);
    return "";
}

std::string WriteNewFile(const std::string& path, const std::string& bytes, bool* exists,
                         int mode) {
    if (exists != nullptr)
        *exists = false;
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) {
        if (exists != nullptr)
            *exists = true;
        return Named(path, "a file of that name already exists");
    }
    std::string temporary;
    std::string problem = WriteTemporary(path, bytes, nullptr, mode, temporary);
    if (!problem.empty())
        return problem;
        // Put it in place only if the name is still free, whatever came in meanwhile.
#ifdef TOLVARA_WEB_BUILD
    // The page's file system has neither renameat2 nor hard links, and no
    // other program writes to it: the name found free above is free still.
    int result = ::rename(temporary.c_str(), path.c_str());
#else
    int result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
#endif
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        result = ::link(temporary.c_str(), path.c_str());
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
    }
    if (result != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        if (error == EEXIST) {
            if (exists != nullptr)
                *exists = true;
            return Named(path, "a file of that name already exists");
        }
        return Named(path, SystemReason(error));
    }
    SyncFolderOf(path);
    return "";
}
