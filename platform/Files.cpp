// Files: regular-file-only reads and writes that never lose the old file.
#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <utility>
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

// ---- Held folders and the walk to a save's file ------------------------------

// A second descriptor for the file fd is open on, not inherited by programs this one starts.
static int CopyDescriptor(int fd) {
#ifdef TOLVARA_WEB_BUILD // the page's file system knows only the plain F_DUPFD, and runs nothing
    return ::fcntl(fd, F_DUPFD, 0);
#else
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
#endif
}

HeldFolder::HeldFolder(int fd, std::string shown, std::string real)
    : fd_(fd), shown_(std::move(shown)), real_(std::move(real)) {}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

HeldFolder::HeldFolder(const HeldFolder& other)
    : fd_(other.fd_ >= 0 ? CopyDescriptor(other.fd_) : -1), shown_(other.shown_),
      real_(other.real_) {}

HeldFolder& HeldFolder::operator=(HeldFolder other) {
    std::swap(fd_, other.fd_);
    std::swap(shown_, other.shown_);
    std::swap(real_, other.real_);
    return *this;
}

static std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string HeldFolder::ShownPath(const std::string& name) const {
    return shown_ == "." ? name : Joined(shown_, name);
}

SaveTarget::~SaveTarget() {
    if (file >= 0)
        ::close(file);
}

SaveTarget::SaveTarget(SaveTarget&& other) noexcept
    : folder(std::move(other.folder)), name(std::move(other.name)), real(std::move(other.real)),
      file(other.file), status(other.status) {
    other.file = -1;
}

SaveTarget& SaveTarget::operator=(SaveTarget&& other) noexcept {
    if (this != &other) {
        if (file >= 0)
            ::close(file);
        folder = std::move(other.folder);
        name = std::move(other.name);
        real = std::move(other.real);
        file = other.file;
        status = other.status;
        other.file = -1;
    }
    return *this;
}

// As many links as the system itself follows in one path.
static constexpr int kMaxLinksFollowed = 40;

// The parts of a path, "/" first when it is absolute; empty parts and "." left out.
static std::deque<std::string> PathParts(const std::string& path) {
    std::deque<std::string> parts;
    if (!path.empty() && path[0] == '/')
        parts.push_back("/");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    return parts;
}

// The text of the link name in folder fd; false with errno set.
static bool ReadLinkIn(int fd, const std::string& name, std::string& text) {
    char buffer[4096];
    const ssize_t length = ::readlinkat(fd, name.c_str(), buffer, sizeof buffer);
    if (length < 0)
        return false;
    if (static_cast<std::size_t>(length) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    text.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// Walks parts from the folder fd (a copy is taken), which is at real: every part but the last
// must lead to a folder; a link is read and its text walked in its place (from "/" when
// absolute), at most kMaxLinksFollowed of them, the last part's too when followLast. Each step
// opens one name in the folder reached, with O_NOFOLLOW, so nothing is followed that the walk
// has not read itself. Returns the folder that holds the last part (the caller closes it), with
// name set to that part (empty when the walk ends on a folder itself) and real to where the
// folder is; -1 with errno set when the walk cannot go on.
static int WalkParts(int from, std::string& real, std::deque<std::string> parts, bool followLast,
                     std::string& name) {
    int fd = CopyDescriptor(from);
    if (fd < 0)
        return -1;
    auto fail = [&fd](int error) {
        ::close(fd);
        errno = error;
        return -1;
    };
    int links = 0;
    name.clear();
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "/" || part == "..") {
            const int next = part == "/" ? ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                         : ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                return fail(errno);
            ::close(fd);
            fd = next;
            if (part == "/")
                real = "/";
            else if (real != "/")
                real = real.substr(0, std::max<std::size_t>(real.find_last_of('/'), 1));
            continue;
        }
        if (last && !followLast) {
            name = part;
            return fd;
        }
        struct stat status;
        if (::fstatat(fd, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (last && errno == ENOENT) {
                name = part; // no file there yet
                return fd;
            }
            return fail(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            std::string text;
            if (++links > kMaxLinksFollowed)
                return fail(ELOOP);
            if (!ReadLinkIn(fd, part, text))
                return fail(errno);
            const std::deque<std::string> more = PathParts(text);
            parts.insert(parts.begin(), more.begin(), more.end());
            continue;
        }
        if (last) {
            name = part;
            return fd;
        }
        // A folder swapped for a link since the look above is refused here (ELOOP, ENOTDIR).
        const int next =
            ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return fail(errno);
        ::close(fd);
        fd = next;
        real = Joined(real, part);
    }
    return fd;
}

std::string OpenFolder(const std::string& folder, HeldFolder& held) {
    held = HeldFolder();
    std::string path = folder, real = "/";
    if (path.empty() || path[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (here == nullptr)
            return Named(folder, SystemReason(errno));
        path = Joined(here, folder);
        std::free(here);
    }
    const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return Named(folder, SystemReason(errno));
    std::string name;
    int fd = WalkParts(root, real, PathParts(path), true, name);
    int error = errno;
    ::close(root);
    if (fd >= 0 && !name.empty()) { // the folder itself, its links followed by the walk
        const int inside =
            ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = errno;
        ::close(fd);
        fd = inside;
        real = Joined(real, name);
    }
    if (fd < 0)
        return Named(folder, SystemReason(error));
    held = HeldFolder(fd, folder, real);
    return "";
}

std::string FollowToOwnFile(const HeldFolder& folder, const std::string& name, SaveTarget& target) {
    const std::string path = folder.ShownPath(name);
    target = SaveTarget();
    target.folder = folder;
    target.name = name;
    target.real = path;
    struct stat status;
    if (::fstatat(folder.Fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "" : Named(path, SystemReason(errno));
    if (S_ISLNK(status.st_mode)) {
        // The link is read once and its text walked from the held folder: a folder on the
        // way swapped meanwhile is seen by the walk or refuses it, never followed unseen.
        std::string text, real = folder.Real(), last;
        int fd = -1;
        if (ReadLinkIn(folder.Fd(), name, text))
            fd = WalkParts(folder.Fd(), real, PathParts(text), true, last);
        if (fd < 0)
            return Named(path, "cannot follow its link: " + SystemReason(errno));
        target.folder = HeldFolder(fd, real, real);
        target.name = last;
        target.real = last.empty() ? real : Joined(real, last);
        if (InSystemFolder(target.real))
            return Named(path, "its link leads into a system folder (" +
                                   EscapeForMessage(target.real) + "); not saved through it");
        if (last.empty())
            return Named(path, NotRegular(S_IFDIR));
        if (::fstatat(fd, last.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return Named(path, "cannot follow its link: " + SystemReason(errno));
    }
    if (!S_ISREG(status.st_mode))
        return Named(path, NotRegular(status.st_mode));
    // The checks below are made on the file opened, which is the one read and replaced.
    target.file = ::openat(target.folder.Fd(), target.name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (target.file < 0 || ::fstat(target.file, &target.status) != 0)
        return Named(path, SystemReason(errno));
    if (!S_ISREG(target.status.st_mode))
        return Named(path, NotRegular(target.status.st_mode));
    // The owner itself, not access(): root may write anyone's file, but a save must not.
    if (target.status.st_uid != ::geteuid())
        return Named(path, "owned by another user (uid " + std::to_string(target.status.st_uid) +
                               "); a save replaces only your own files");
    if (::faccessat(target.folder.Fd(), ".", W_OK | X_OK, 0) != 0)
        return Named(path, "its folder " + EscapeForMessage(target.folder.Shown()) +
                               " cannot be written: " + SystemReason(errno));
    return "";
}

std::vector<std::string> NamesIn(const HeldFolder& folder) {
    std::vector<std::string> names;
    const int fd = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// ---- Writing through a temporary file ----------------------------------------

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
