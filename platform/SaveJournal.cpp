// SaveJournal: the save lock, the journal of a save of several files, and its recovery.
#include "platform/SaveJournal.h"

#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

const char* const kSaveJournalName = ".tolvara-save-journal";
const char* const kSaveLockName = ".tolvara-save-lock";
static const char* const kJournalHeader = "tolvara save journal 2";
// What games before this one wrote: paths, which are read only to learn the names.
static const char* const kOldJournalHeader = "tolvara save journal 1";
// A journal larger than this is not one of ours.
static constexpr std::size_t kMaxJournalBytes = 64 * 1024;
// The only files a journal may name: the level files of its own folder.
static const char* const kJournalledNames[] = {"Level.dat", "Level2.dat"};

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

// Whether the folder holds a save lock file of the player's that no save holds: one a save
// killed while it held it left behind. Looking takes the lock for an instant.
static bool HoldsLockNoOneHolds(const HeldFolder& folder) {
#ifdef TOLVARA_WEB_BUILD
    (void)folder;
    return false;
#else
    const int fd = ::openat(folder.Fd(), kSaveLockName,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held, named;
    const bool ours = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                      held.st_uid == ::geteuid() && held.st_size == 0;
    const bool free = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool same = free &&
                      ::fstatat(folder.Fd(), kSaveLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    ::close(fd);
    return same;
#endif
}

// ---- The journal -----------------------------------------------------------

// FNV-1a: enough to tell a whole new file from a torn or an old one.
static std::uint64_t Digest(const std::string& bytes) {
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

namespace {

// One line of the journal: a level file of the folder and its new bytes' size and digest.
struct Entry {
    std::string name;
    std::size_t size = 0;
    std::uint64_t digest = 0;
};

} // namespace

static std::string JournalText(const std::vector<Entry>& entries) {
    std::string text = std::string(kJournalHeader) + "\n" + std::to_string(entries.size()) + "\n";
    for (const Entry& entry : entries) {
        char line[128];
        std::snprintf(line, sizeof line, " %zu %016" PRIx64 "\n", entry.size, entry.digest);
        text += entry.name + line;
    }
    return text + "end\n";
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
static bool ParseJournalText(const std::string& text, const std::string& folder,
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

// ---- Recovery --------------------------------------------------------------

// Whether name in folder is a regular file of the player's (not a link) holding exactly the
// entry's new bytes.
static bool HoldsNewBytes(const HeldFolder& folder, const std::string& name, const Entry& entry) {
    const int fd = ::openat(folder.Fd(), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    std::string bytes;
    const bool holds = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       status.st_uid == ::geteuid() &&
                       static_cast<std::size_t>(status.st_size) == entry.size &&
                       ReadUpTo(fd, entry.size + 1, bytes).empty() && bytes.size() == entry.size &&
                       Digest(bytes) == entry.digest;
    ::close(fd);
    return holds;
}

// Whether a name is that of a temporary file a save made for the file named base
// (".Level.dat.123.4.tmp" for "Level.dat"), and the process that made it.
static bool IsTemporaryFor(const std::string& name, const std::string& base, long& pid) {
    const std::string start = "." + base + ".", end = ".tmp";
    if (name.size() <= start.size() + end.size() || name.rfind(start, 0) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::string numbers = name.substr(start.size(), name.size() - start.size() - end.size());
    const std::size_t dot = numbers.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == numbers.size() ||
        numbers.find_first_not_of("0123456789.") != std::string::npos ||
        numbers.find('.', dot + 1) != std::string::npos || dot > 18)
        return false;
    pid = std::strtol(numbers.c_str(), nullptr, 10);
    return true;
}

// The names beside the level files whose temporary files a save of this game leaves: the
// level files, their .bak, .mine and .unsaved (numbered or not), and the journal.
static bool IsSaveTemporary(const std::string& name, long& pid) {
    if (IsTemporaryFor(name, kSaveJournalName, pid))
        return true;
    for (const char* level : kJournalledNames) {
        const std::string start = "." + std::string(level);
        if (name.rfind(start + ".", 0) != 0)
            continue;
        if (IsTemporaryFor(name, level, pid))
            return true;
        for (const char* ending : {".bak", ".mine", ".unsaved"}) {
            const std::string base = std::string(level) + ending;
            if (IsTemporaryFor(name, base, pid))
                return true;
            // base.N
            const std::string numbered = "." + base + ".";
            if (name.rfind(numbered, 0) != 0)
                continue;
            const std::size_t digits = name.find_first_not_of("0123456789", numbered.size());
            if (digits != std::string::npos && digits > numbered.size() &&
                IsTemporaryFor(name, name.substr(1, digits - 1), pid))
                return true;
        }
    }
    return false;
}

static bool ProcessRuns(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

namespace {

// A file a recovery removes: its folder, held, and its name there.
struct Leftover {
    HeldFolder folder;
    std::string name;
    std::string Shown() const { return folder.ShownPath(name); }
};

// What a recovery does in a folder, found before anything is touched.
struct RecoveryPlan {
    HeldFolder folder;
    std::vector<std::string> refused; // why nothing is touched; empty when all is well
    bool journalThere = false;        // one of ours
    std::vector<Entry> entries;
    std::vector<SaveTarget> targets; // the file each entry replaces
    std::vector<std::string> fresh;  // a temporary file with its new bytes beside it, or ""
    bool whole = false;              // every new file is in a temporary file or in place
    std::vector<Leftover> leftovers; // temporary files of killed saves, to be removed
    bool lockLeft = false;           // a lock file no one holds, left by a killed save
};

} // namespace

// Reads the journal in folder when it is a regular file of the player's; false with refused set.
static bool ReadJournal(const HeldFolder& folder, std::string& text, std::string& refused) {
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

// Adds a leftover once (a folder reached twice, through a link, is listed once).
static void AddLeftover(const HeldFolder& folder, const std::string& name,
                        std::vector<Leftover>& leftovers) {
    for (const Leftover& known : leftovers)
        if (known.name == name && known.folder.Real() == folder.Real())
            return;
    leftovers.push_back({folder, name});
}

// Whether name in folder is a regular file of the player's, not a link.
static bool OwnRegularFile(const HeldFolder& folder, const std::string& name) {
    struct stat status;
    return ::fstatat(folder.Fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// The temporary files of this game's saves that nothing uses beside the target's file, made by
// processes that no longer run.
static void AddLeftoversBeside(const SaveTarget& target, std::vector<Leftover>& leftovers) {
    for (const std::string& name : NamesIn(target.folder)) {
        long pid = 0;
        if (IsTemporaryFor(name, target.name, pid) && !ProcessRuns(pid) &&
            OwnRegularFile(target.folder, name))
            AddLeftover(target.folder, name, leftovers);
    }
}

static RecoveryPlan PlanRecovery(const std::string& folder) {
    RecoveryPlan plan;
    if (!OpenFolder(folder, plan.folder).empty())
        return plan; // no folder, nothing to recover
    const std::string journal = plan.folder.ShownPath(kSaveJournalName);
    struct stat status;
    if (::fstatat(plan.folder.Fd(), kSaveJournalName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        std::string text, refused;
        if (!ReadJournal(plan.folder, text, refused)) {
            plan.refused.push_back(refused);
            return plan;
        }
        if (!ParseJournalText(text, folder, plan.entries)) {
            plan.refused.push_back(EscapeForMessage(journal) +
                                   ": not a save journal of this game; left as it is, and "
                                   "nothing else touched");
            return plan;
        }
        plan.journalThere = true;
        plan.whole = true;
        for (const Entry& entry : plan.entries) {
            SaveTarget target;
            const std::string reason = FollowToOwnFile(plan.folder, entry.name, target);
            if (!reason.empty()) {
                plan.refused.push_back(EscapeForMessage(journal) +
                                       ": a save that was cut short, left as it is: " + reason);
                return plan;
            }
            // Its new bytes: in place already, or in a temporary file of the game's beside it.
            std::string fresh;
            if (!HoldsNewBytes(target.folder, target.name, entry)) {
                for (const std::string& name : NamesIn(target.folder)) {
                    long pid = 0;
                    if (IsTemporaryFor(name, target.name, pid) &&
                        HoldsNewBytes(target.folder, name, entry)) {
                        fresh = name;
                        break;
                    }
                }
                plan.whole = plan.whole && !fresh.empty();
            }
            plan.targets.push_back(std::move(target));
            plan.fresh.push_back(fresh);
        }
    }
    // Leftovers: in the folder, and beside the file each level file's link leads to.
    for (const std::string& name : NamesIn(plan.folder)) {
        long pid = 0;
        if (IsSaveTemporary(name, pid) && !ProcessRuns(pid) && OwnRegularFile(plan.folder, name))
            AddLeftover(plan.folder, name, plan.leftovers);
    }
    for (const char* name : kJournalledNames) {
        SaveTarget target;
        if (::fstatat(plan.folder.Fd(), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode) && FollowToOwnFile(plan.folder, name, target).empty())
            AddLeftoversBeside(target, plan.leftovers);
    }
    // A temporary file that finishes the save is put in place, not removed.
    if (plan.whole)
        for (size_t n = 0; n < plan.targets.size(); ++n)
            plan.leftovers.erase(std::remove_if(plan.leftovers.begin(), plan.leftovers.end(),
                                                [&plan, n](const Leftover& leftover) {
                                                    return leftover.name == plan.fresh[n] &&
                                                           leftover.folder.Real() ==
                                                               plan.targets[n].folder.Real();
                                                }),
                                 plan.leftovers.end());
    plan.lockLeft = HoldsLockNoOneHolds(plan.folder);
    return plan;
}

static std::string TargetNames(const RecoveryPlan& plan) {
    std::string names;
    for (const SaveTarget& target : plan.targets)
        names += (names.empty() ? "" : " and ") + EscapeForMessage(target.real);
    return names;
}

std::vector<std::string> DescribeInterruptedSave(const std::string& folder) {
    const RecoveryPlan plan = PlanRecovery(folder);
    if (!plan.refused.empty())
        return plan.refused;
    std::vector<std::string> said;
    if (plan.journalThere)
        said.push_back(EscapeForMessage(plan.folder.ShownPath(kSaveJournalName)) +
                       ": a save was cut short; " +
                       (plan.whole ? "recovering finishes it: " : "recovering undoes it: ") +
                       TargetNames(plan));
    for (const Leftover& leftover : plan.leftovers)
        said.push_back(EscapeForMessage(leftover.Shown()) +
                       ": left by a save that was cut short; recovering removes it");
    if (plan.lockLeft)
        said.push_back(EscapeForMessage(plan.folder.ShownPath(kSaveLockName)) +
                       ": a save lock no one holds, left by a save that was cut short; "
                       "recovering removes it");
    return said;
}

std::vector<std::string> RecoverInterruptedSave(const std::string& folder, bool* leftAlone) {
    if (leftAlone != nullptr)
        *leftAlone = false;
    RecoveryPlan plan = PlanRecovery(folder);
    if (plan.refused.empty() && !plan.journalThere && plan.leftovers.empty() && !plan.lockLeft)
        return {};
    const bool lockLeft = plan.lockLeft;
    std::vector<std::string> said;
    // Looked at again under the lock: a save running meanwhile has finished. A lock file
    // left by a killed save is the one taken here, and goes when it is let go.
    {
        const SaveLock lock(folder);
        if (lock.Problem().empty())
            plan = PlanRecovery(folder);
        else if (!lockLeft || plan.journalThere || !plan.leftovers.empty())
            plan.refused = {"cannot recover a save that was cut short: " + lock.Problem()};
        else
            return {}; // the lock was taken by a save that started meanwhile: it is in use
        if (!plan.refused.empty()) {
            if (leftAlone != nullptr)
                *leftAlone = true;
            return plan.refused;
        }
        if (plan.journalThere) {
            bool failed = false;
            if (plan.whole)
                for (size_t n = 0; n < plan.targets.size(); ++n)
                    if (!plan.fresh[n].empty())
                        failed = !PutTemporaryInPlaceIn(plan.targets[n].folder, plan.fresh[n],
                                                        plan.targets[n].name)
                                      .empty() ||
                                 failed;
            const std::string journal = plan.folder.ShownPath(kSaveJournalName);
            if (failed) {
                said.push_back("a save that was cut short could not be finished (" +
                               TargetNames(plan) + "); its journal " + EscapeForMessage(journal) +
                               " is kept");
                if (leftAlone != nullptr)
                    *leftAlone = true;
            } else {
                ::unlinkat(plan.folder.Fd(), kSaveJournalName, 0);
                said.push_back(plan.whole
                                   ? "finished a save that was cut short: " + TargetNames(plan)
                                   : "undid a save that was cut short, before any file was "
                                     "replaced: " +
                                         TargetNames(plan));
            }
        }
        for (const Leftover& leftover : plan.leftovers)
            if (::unlinkat(leftover.folder.Fd(), leftover.name.c_str(), 0) == 0)
                said.push_back("removed " + EscapeForMessage(leftover.Shown()) +
                               ", left by a save that was cut short");
    }
    struct stat status;
    if (lockLeft && ::fstatat(plan.folder.Fd(), kSaveLockName, &status, AT_SYMLINK_NOFOLLOW) != 0)
        said.push_back("removed " + EscapeForMessage(plan.folder.ShownPath(kSaveLockName)) +
                       ", a save lock left by a save that was cut short");
    return said;
}
