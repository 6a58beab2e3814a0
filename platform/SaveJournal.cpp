// SaveJournal: the save lock, the journal's format (written before a change of several files,
// read when one was cut short) and the change itself: the temporary files written, then put in
// place under the journal. The recovery of a change cut short is in platform/SaveRecovery.cpp.
#include "platform/SaveJournal.h"

#include "platform/Files.h"
#include "platform/SaveJournalFormat.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using namespace SaveJournalFormat;

const char* const kSaveJournalName = ".tolvara-save-journal";
const char* const kSaveLockName = ".tolvara-save-lock";
static const char* const kJournalHeader = "tolvara save journal 2";
// What games before this one wrote: paths, which are read only to learn the names.
static const char* const kOldJournalHeader = "tolvara save journal 1";
// A journal larger than this is not one of ours.
static constexpr std::size_t kMaxJournalBytes = 64 * 1024;

static std::atomic<SaveStepHook> stepHook{nullptr};

void SetSaveStepHook(SaveStepHook hook) {
    stepHook.store(hook);
}

static void StepDone(int step) {
    if (SaveStepHook hook = stepHook.load())
        hook(step);
}

// ---- The save lock ---------------------------------------------------------

SaveLock::SaveLock(const std::string& folder) {
    const std::string reason = OpenFolder(folder, folder_);
    if (!reason.empty()) {
        problem_ = "cannot take the save lock " + EscapeForMessage(folder + "/" + kSaveLockName) +
                   ": " + reason;
        return;
    }
    Take();
}

SaveLock::SaveLock(const HeldFolder& folder) : folder_(folder) {
    Take();
}

void SaveLock::Take() {
    const std::string path = EscapeForMessage(folder_.ShownPath(kSaveLockName));
#ifndef TOLVARA_WEB_BUILD                         // the page's file system has one program only
    constexpr int kSaveLockPollMilliseconds = 10; // how often a waiting save looks again
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kSaveLockWaitMilliseconds);
    for (;;) {
        // Never through a link, never a FIFO or a device.
        const int fd = ::openat(folder_.Fd(), kSaveLockName,
                                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            problem_ = "cannot take the save lock " + path + ": " + SystemReason(errno);
            return;
        }
        struct stat held, named;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            problem_ = "cannot take the save lock " + path + ": not a regular file";
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The last holder removes the file as it lets go: the lock counts only on the
            // file still there under the name.
            if (::fstatat(folder_.Fd(), kSaveLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
                fd_ = fd;
                return;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            problem_ = "cannot take the save lock " + path + ": " + SystemReason(error);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            problem_ = "another program is saving into " + EscapeForMessage(folder_.Shown()) +
                       " (its lock " + path + " held for over " +
                       std::to_string(kSaveLockWaitMilliseconds / 1000) + " s)";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSaveLockPollMilliseconds));
    }
#endif
}

SaveLock::~SaveLock() {
    if (fd_ < 0)
        return;
    // Still held: no one else has the file under the name. Removed before it is let go, so
    // that a waiting save takes a new file and never this one.
    ::unlinkat(folder_.Fd(), kSaveLockName, 0);
    ::close(fd_);
}

// ---- The journal -----------------------------------------------------------

// FNV-1a: enough to tell a whole new file from a torn or an old one.
std::uint64_t SaveJournalFormat::Digest(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

static bool IsJournalledName(const std::string& name) {
    for (const char* allowed : kJournalledNames)
        if (name == allowed)
            return true;
    return false;
}

static std::string JournalText(const std::vector<Entry>& entries) {
    std::string text = std::string(kJournalHeader) + "\n" + std::to_string(entries.size()) + "\n";
    for (const Entry& entry : entries) {
        char line[128];
        std::snprintf(line, sizeof line, " %zu %016" PRIx64 "\n", entry.size, entry.digest);
        text += entry.name + line;
    }
    return text + "end\n";
}

// Reads the journal in folder when it is a regular file of the player's; false with refused set.
bool SaveJournalFormat::ReadJournal(const HeldFolder& folder, std::string& text,
                                    std::string& refused) {
    const std::string path = folder.ShownPath(kSaveJournalName);
    struct stat status {};
    if (::fstatat(folder.Fd(), kSaveJournalName, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        refused = EscapeForMessage(path) + ": not a save journal of this game (" +
                  (S_ISREG(status.st_mode)
                       ? "owned by another user (uid " + std::to_string(status.st_uid) + ")"
                       : "not a regular file: " + FileKindName(status.st_mode)) +
                  "); left as it is, and nothing else touched";
        return false;
    }
    const int fd = ::openat(folder.Fd(), kSaveJournalName,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    std::string reason;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != status.st_dev ||
        opened.st_ino != status.st_ino ||
        !(reason = ReadUpTo(fd, kMaxJournalBytes + 1, text)).empty() ||
        text.size() > kMaxJournalBytes) {
        if (fd >= 0)
            ::close(fd);
        refused = EscapeForMessage(path) + ": cannot read it as a save journal; left as it is";
        return false;
    }
    ::close(fd);
    return true;
}

// A size and a digest as the journal writes them; false when they are not.
static bool ReadSizeAndDigest(std::istream& in, Entry& entry) {
    std::string digest;
    if (!(in >> entry.size >> digest) || digest.size() != 16 ||
        digest.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    entry.digest = std::strtoull(digest.c_str(), nullptr, 16);
    return true;
}

// The entries of a journal of today's format.
static bool ParseJournal(std::istringstream& in, std::size_t count, std::vector<Entry>& entries) {
    for (std::size_t n = 0; n < count; ++n) {
        Entry entry;
        if (!(in >> entry.name) || !IsJournalledName(entry.name) || !ReadSizeAndDigest(in, entry) ||
            in.get() != '\n')
            return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

// Whether two paths lead to the same existing file.
static bool SameFile(const std::string& one, const std::string& other) {
    struct stat a, b;
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The entries of an older game's journal, which named its files by path: each must be one of
// the folder's level files (or the file its link leads to), with its temporary file beside it
// under the game's own name; anything else and the journal is not trusted.
static bool ParseOldJournal(std::istringstream& in, std::size_t count, const std::string& folder,
                            std::vector<Entry>& entries) {
    for (std::size_t n = 0; n < count; ++n) {
        Entry entry;
        std::size_t temporaryLength = 0, targetLength = 0;
        if (!ReadSizeAndDigest(in, entry) || !(in >> temporaryLength >> targetLength) ||
            in.get() != '\n' || temporaryLength > 4096 || targetLength > 4096)
            return false;
        std::string temporary(temporaryLength, '\0'), target(targetLength, '\0');
        if (!in.read(temporary.data(), static_cast<std::streamsize>(temporaryLength)) ||
            !in.read(target.data(), static_cast<std::streamsize>(targetLength)) || in.get() != '\n')
            return false;
        for (const char* name : kJournalledNames) {
            const std::string path = folder + "/" + name;
            std::error_code error;
            const fs::path absolute = fs::absolute(path, error);
            if ((!error && target == absolute.lexically_normal().string()) ||
                (fs::is_symlink(fs::symlink_status(path, error)) && SameFile(path, target)))
                entry.name = name;
        }
        const fs::path temporaryPath(temporary), targetPath(target);
        const std::string expected = "." + targetPath.filename().string() + ".";
        if (entry.name.empty() || temporaryPath.parent_path() != targetPath.parent_path() ||
            temporaryPath.filename().string().rfind(expected, 0) != 0)
            return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

// The entries of a journal's text; false when it is not a whole journal of ours.
bool SaveJournalFormat::ParseJournalText(const std::string& text, const std::string& folder,
                                         std::vector<Entry>& entries) {
    std::istringstream in(text);
    std::string header;
    std::size_t count = 0;
    if (!std::getline(in, header) || (header != kJournalHeader && header != kOldJournalHeader) ||
        !(in >> count) || count > std::size(kJournalledNames) || in.get() != '\n')
        return false;
    const bool parsed = header == kJournalHeader ? ParseJournal(in, count, entries)
                                                 : ParseOldJournal(in, count, folder, entries);
    for (std::size_t n = 0; parsed && n < entries.size(); ++n)
        for (std::size_t m = 0; m < n; ++m)
            if (entries[m].name == entries[n].name)
                return false;
    std::string end;
    return parsed && std::getline(in, end) && end == "end" && in.peek() == EOF;
}

void RemoveTemporaries(const std::vector<JournalFile>& files,
                       const std::vector<std::string>& temporaries) {
    for (size_t n = 0; n < temporaries.size() && n < files.size(); ++n)
        ::unlinkat(files[n].target->folder.Fd(), temporaries[n].c_str(), 0);
}

std::string WriteTemporaries(const std::vector<JournalFile>& files,
                             std::vector<std::string>& temporaries) {
    temporaries.clear();
    int step = 0;
    StepDone(step);
    for (const JournalFile& file : files) {
        const SaveTarget& target = *file.target;
        std::string temporary;
        std::string reason =
            WriteTemporaryIn(target.folder, target.name, file.bytes, file.mode,
                             target.file >= 0 ? &target.status : nullptr, temporary);
        if (!reason.empty()) {
            RemoveTemporaries(files, temporaries);
            temporaries.clear();
            return reason;
        }
        temporaries.push_back(temporary);
        StepDone(++step);
    }
    return "";
}

std::string PutTemporariesInPlace(const HeldFolder& folder, const std::vector<JournalFile>& files,
                                  const std::vector<std::string>& temporaries) {
    int step = static_cast<int>(files.size());
    // One file needs no journal: its rename is the whole change.
    const bool journalled = files.size() > 1;
    if (journalled) {
        std::vector<Entry> entries;
        for (const JournalFile& file : files)
            entries.push_back({file.name, file.bytes.size(), Digest(file.bytes)});
        std::string reason = WriteFileReplacingIn(folder, kSaveJournalName, JournalText(entries));
        if (!reason.empty()) {
            RemoveTemporaries(files, temporaries);
            return "cannot write the save's journal: " + reason;
        }
        StepDone(++step);
    }
    for (size_t n = 0; n < files.size(); ++n) {
        const SaveTarget& target = *files[n].target;
        std::string reason = PutTemporaryInPlaceIn(target.folder, temporaries[n], target.name);
        if (!reason.empty()) {
            // The journal still names them all: the next start finishes the change.
            if (n == 0) {
                RemoveTemporaries(files, temporaries);
                if (journalled)
                    ::unlinkat(folder.Fd(), kSaveJournalName, 0);
                return reason;
            }
            return reason + "; the save is finished at the next start";
        }
        StepDone(++step);
    }
    if (journalled) {
        ::unlinkat(folder.Fd(), kSaveJournalName, 0);
        StepDone(++step);
    }
    return "";
}
