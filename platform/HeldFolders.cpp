// HeldFolders: folders held open while a save works in them, and the walk to a save's file:
// each name opened in the folder reached with O_NOFOLLOW, a link read and followed part by
// part, and the checks that the file found is a regular one of the player's in a folder the
// player may write, outside the system's folders. The names in a held folder too.
#include "platform/Files.h"

#include "platform/FileMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace FileMessages;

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
