// Files: the programs' only way to open a file for reading or to write one.
//
// Reading: only regular files, opened without blocking, so that a FIFO or a
// device named like a data file is refused at once instead of waiting for
// another process or never ending. Writing: a temporary file beside the
// target, flushed to disk and renamed over it only when complete, so that a
// failed write leaves the old file as it was. A save works in folders it holds
// open and finds its files in them once, part by part, so that nothing swapped
// on the way while it runs can send it elsewhere. Plain POSIX; no SDL, no state
// between calls except the write seam for tests.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Reads a regular file (O_NONBLOCK open, then fstat; anything else refused) up to `limit` bytes.
// Returns what went wrong (file name + the system's reason, e.g. "Data/muro.jpg: not a regular
// file (a FIFO)"), or an empty text. cutShort, when given, tells whether the file held more
// than `limit` bytes (contents then holds the first `limit`).
std::string ReadRegularFile(const std::string& path, std::size_t limit, std::string& contents,
                            bool* cutShort = nullptr);

// Reads a regular file whole, to be written elsewhere as a copy: as ReadRegularFile, and a file
// of more than `limit` bytes is refused ("PATH: too large to copy", contents empty).
std::string ReadFileToCopy(const std::string& path, std::size_t limit, std::string& contents);

// The mode argument of the writers below when the caller asks for none: a replaced file keeps
// its own, a new one gets 0666 less the umask.
constexpr int kDefaultFileMode = -1;

// Writes bytes to path through a temporary file beside it (O_CREAT|O_EXCL|O_NOFOLLOW), fsync,
// rename over the target. Refuses a target that exists and is not a regular file (a symbolic
// link included). mode, when given, is the new file's permissions as they are (no umask). On
// failure removes only the temporary file; returns why, or empty.
std::string WriteFileReplacing(const std::string& path, const std::string& bytes,
                               int mode = kDefaultFileMode);

// As WriteFileReplacing, but never replaces anything: when path already exists (a dangling
// link included) nothing is written, exists is set and the text says so.
std::string WriteNewFile(const std::string& path, const std::string& bytes, bool* exists = nullptr,
                         int mode = kDefaultFileMode);

// The two halves of WriteFileReplacing, for a caller that puts several files in place as one
// change: a complete temporary file beside path, flushed to disk (named in temporary; mode as
// above, else that of the regular file at path), and then its rename over path with the folder
// flushed. Each returns why it failed, or empty; the first leaves nothing behind on failure.
std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes, int mode,
                                 std::string& temporary);
std::string PutTemporaryInPlace(const std::string& temporary, const std::string& path);

// A folder held open while a save works in it, so that what was checked is what is written:
// a folder swapped for a link meanwhile changes nothing. Copies hold their own descriptor.
class HeldFolder {
  public:
    HeldFolder() = default;
    HeldFolder(int fd, std::string shown, std::string real);
    ~HeldFolder();
    HeldFolder(const HeldFolder& other);
    HeldFolder& operator=(HeldFolder other);

    int Fd() const { return fd_; }
    // The folder as the caller named it ("Data"), for messages; where it is, with no link in it.
    const std::string& Shown() const { return shown_; }
    const std::string& Real() const { return real_; }
    // A file in it as messages name it ("Data/Level.dat").
    std::string ShownPath(const std::string& name) const;

  private:
    int fd_ = -1;
    std::string shown_, real_;
};

// Opens folder (following its links, as any path is) and holds it; why not, or empty.
std::string OpenFolder(const std::string& folder, HeldFolder& held);

// Where a save of a level file writes, found once: the folder that holds the file written
// (held), its name there, and the file itself when there is one (opened, its status from fstat).
struct SaveTarget {
    HeldFolder folder;
    std::string name;
    std::string real; // the level file's path, or where its link leads, for messages
    int file = -1;    // open for reading; -1 when there is no file yet
    struct stat status {};
    SaveTarget() = default;
    ~SaveTarget();
    SaveTarget(SaveTarget&& other) noexcept;
    SaveTarget& operator=(SaveTarget&& other) noexcept;
};

// Finds where a save of folder/name writes: the file itself when it is no link, else the file
// its link leads to, each component walked from a held folder without following anything the
// walk has not looked at. Only a regular file the player (the effective user) owns, or no file
// at all, in a folder the player may write, outside the system's folders (/proc, /dev, /etc,
// /usr...); so a save never writes another user's or a system file, and never changes a file's
// owner, even when a folder on the way is swapped while the save runs. Returns why not ("owned
// by another user (uid 65534)", "a symlink loop", ...), naming the level file, or empty.
std::string FollowToOwnFile(const HeldFolder& folder, const std::string& name, SaveTarget& target);

// The writers above inside a held folder, by name: a complete temporary file beside name
// (O_CREAT|O_EXCL|O_NOFOLLOW, flushed; mode as above, else old's when given), its rename over
// name within the folder with the folder flushed, and the two together. Each returns why it
// failed, or empty; on failure no temporary file is left.
std::string WriteTemporaryIn(const HeldFolder& folder, const std::string& name,
                             const std::string& bytes, int mode, const struct stat* old,
                             std::string& temporary);
std::string PutTemporaryInPlaceIn(const HeldFolder& folder, const std::string& temporary,
                                  const std::string& name);
std::string WriteFileReplacingIn(const HeldFolder& folder, const std::string& name,
                                 const std::string& bytes, int mode = kDefaultFileMode);

// The names in a held folder (not "." and ".."), in the order the system lists them.
std::vector<std::string> NamesIn(const HeldFolder& folder);

// Opens a regular file for reading without blocking; anything else is refused. Returns the
// descriptor (the caller closes it) or -1 with problem set to the file name and the reason,
// and errno to the system's error (EINVAL for a file that is not a regular one).
int OpenRegularFile(const std::string& path, std::string& problem);
// The same with only the reason in `reason` ("not a regular file (a FIFO)"), for callers that
// name the file their own way.
int OpenRegularFileWithReason(const std::string& path, std::string& reason);

// Reads up to `limit` bytes from an open descriptor, retrying interrupted and short reads.
// Returns the system's reason for a failed read, or an empty text.
std::string ReadUpTo(int fd, std::size_t limit, std::string& contents);

// The reason for errno value `error` as a player reads it: "permission denied", "a symlink
// loop", "the path is too long", "no such file or folder", else the system's own text.
std::string SystemReason(int error);

// What kind of file a st_mode is: "a regular file", "a FIFO", "a directory", "a character
// device", "a block device", "a socket", "a symbolic link".
std::string FileKindName(mode_t mode);

// A path (or any text from outside) fit to print in a message: control characters written as
// \n, \t, \r, \e or \xHH (C1 controls in UTF-8 as \u00HH), so it cannot start a line or send a
// terminal sequence of its own.
std::string EscapeForMessage(const std::string& text);

// Sets SIGXFSZ to be ignored, so that a write past the file-size limit fails with EFBIG (and is
// reported) instead of killing the program.
void IgnoreFileSizeSignal();

// The write(2) every writer above uses; tests put a failing one in (a full disk) and reset it
// with nullptr.
using FileWriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void SetFileWriteSeam(FileWriteFunction write);
