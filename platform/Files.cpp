// Files: reading regular files only, and the words every message about a file uses (the
// system's reasons, kinds of file, paths fit to print). Folders held open and the walk to a
// save's file are in platform/HeldFolders.cpp; writing through a temporary file in
// platform/FileWrites.cpp.
#include "platform/Files.h"

#include "platform/FileMessages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileMessages;

// Gives only the reason, with no file name; Named puts the path in front where a full message is
// wanted.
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

// The symbolic link answer can only come from a mode taken with lstat, since stat and fstat report
// the file a link leads to.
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

// Works byte by byte, so printable ASCII and the bytes of ordinary UTF-8 letters pass unchanged.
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
            // Two hex digits in every case, so byte 0x07 becomes \x07.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A refusal: the reason, and errno left as the system set it (EINVAL for a file that is not a
// regular one), for callers that tell a missing file apart.
static int Refuse(std::string& reason, int error, const std::string& why) {
    // The reason is stored before errno is set, because the string assignment may allocate and
    // change errno.
    reason = why;
    errno = error;
    return -1;
}

int OpenRegularFileWithReason(const std::string& path, std::string& reason) {
    // Look before opening, so that a device is never opened at all (opening some has effects);
    // then check the descriptor itself, which is what is read.
    struct stat status;
    // Follows symbolic links, so a link to a regular file can be read, whereas the writers use
    // lstat and refuse a link as their target.
    if (::stat(path.c_str(), &status) != 0)
        return Refuse(reason, errno, SystemReason(errno));
    if (!S_ISREG(status.st_mode))
        return Refuse(reason, EINVAL, NotRegular(status.st_mode));
    // The name may have come to mean something else since the stat. O_NONBLOCK keeps the open from
    // waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(reason, errno, SystemReason(errno));
    if (::fstat(fd, &status) != 0) {
        // Saved because close may overwrite errno.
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

int OpenRegularFile(const std::string& path, std::string& problem) {
    const int fd = OpenRegularFileWithReason(path, problem);
    if (fd < 0) {
        // Building the longer message may change errno, which callers use to tell a missing file
        // from other failures.
        const int error = errno;
        problem = Named(path, problem);
        errno = error;
    }
    return fd;
}

std::string ReadUpTo(int fd, std::size_t limit, std::string& contents) {
    contents.clear();
    struct stat status;
    // The size is only a hint for the allocation, capped at the limit. A file that reports size 0
    // or grows meanwhile is still read until its end or the limit.
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        contents.reserve(static_cast<std::size_t>(status.st_size) < limit
                             ? static_cast<std::size_t>(status.st_size)
                             : limit);
    char buffer[65536];
    while (contents.size() < limit) {
        // Asking for no more than what is left keeps contents from passing the limit. With a limit
        // of 150000 and full reads, the requests are 65536, 65536 and 18928 bytes.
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
    // Only a read that filled the limit can have left something behind. A limit of 0 also gets
    // here, with empty contents, and then tells whether the file holds anything at all.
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
        // Drops the part read before the failure, so the caller gets either a good read or
        // nothing.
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
