// Files: reading and safely replacing files.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// "path: cause", the cause worded for a player.
static std::string Failure(const std::string& path, int error) {
    if (error == ENOENT)
        return path + ": no such file or folder";
    return path + ": " + std::strerror(error);
}

static std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Writes all of bytes, through interruptions and short writes.
static bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Creates the temporary file; a regular file of that name left by an
// interrupted save is taken away first, once.
static int CreateTemporary(const std::string& temporary, std::string& reason) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
        struct stat existing {};
        if (::lstat(temporary.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::unlink(temporary.c_str()) == 0) {
            fd = ::open(temporary.c_str(), kFlags, 0644);
        } else {
            reason = temporary + " is in the way (" +
                     (S_ISDIR(existing.st_mode) ? "a folder" : "not a regular file") +
                     "); move it away and save again";
            return -1;
        }
    }
    if (fd < 0)
        reason = Failure(temporary, errno);
    return fd;
}

std::string WriteFileReplacing(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    std::string reason;
    const int fd = CreateTemporary(temporary, reason);
    if (fd < 0)
        return reason;
    // The new file keeps the old one's permissions.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    int error = 0;
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return Failure(path, error);
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Failure(temporary, error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return "";
}

std::string ReadRegularFile(const std::string& path, std::size_t limit, std::string& contents,
                            bool* cutShort) {
    contents.clear();
    if (cutShort != nullptr)
        *cutShort = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Failure(path, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(status.st_mode) ? Failure(path, error) : path + ": not a regular file";
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return Failure(path, error);
        }
        if (got == 0)
            break;
        const size_t room = limit - contents.size();
        if (static_cast<size_t>(got) > room) {
            contents.append(buffer, room);
            if (cutShort != nullptr)
                *cutShort = true;
            break;
        }
        contents.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return "";
}
