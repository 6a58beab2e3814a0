// SaveRecovery: the recovery of a save of several files that was cut short, found before
// anything is touched and then done under the save lock: the journal's change finished when
// every new file is whole, else undone; the temporary files of killed saves and a lock file no
// one holds removed; or, with nothing touched, what it would do, for the player to read.
#include "platform/SaveJournal.h"

#include "platform/Files.h"
#include "platform/SaveJournalFormat.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

using namespace SaveJournalFormat;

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
