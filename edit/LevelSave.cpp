// LevelSave: writing the edited level files, with backups and the player's copy.
#include "edit/LevelSave.h"

#include "platform/SaveJournal.h"
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The largest file of the Data folder copied into the player's copy.
static constexpr std::size_t kMaxCopiedFileBytes = 64 * 1024 * 1024;

bool FolderWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool SameFolder(const std::string& one, const std::string& other) {
    std::error_code error;
    return fs::equivalent(one, other, error) && !error;
}

// What the target's file holds now, read from the file opened when it was found: false when
// there is none. Fails (reason set) when it cannot be read whole.
static bool ReadOldFile(const SaveTarget& target, std::string& old, std::string& reason) {
    if (target.file < 0)
        return false;
    reason = ReadUpTo(target.file, kMaxEditableLevelBytes + 1, old);
    if (!reason.empty())
        reason = EscapeForMessage(target.real) + ": " + reason;
    else if (old.size() > kMaxEditableLevelBytes)
        reason = target.real + ": larger than the game edits";
    return true;
}

// Whether the target's name still leads to the file found (or still to none), holding old.
static bool StillAsRead(const SaveTarget& target, const std::string& old) {
    struct stat now;
    if (::fstatat(target.folder.Fd(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && target.file < 0;
    if (target.file < 0 || now.st_dev != target.status.st_dev ||
        now.st_ino != target.status.st_ino || ::lseek(target.file, 0, SEEK_SET) != 0)
        return false;
    std::string bytes;
    return ReadUpTo(target.file, old.size() + 1, bytes).empty() && bytes == old;
}

// Why a name beside the level files cannot take a copy (not a regular file), or empty.
static std::string NotRegularFileThere(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return "";
    return EscapeForMessage(path) + ": not a regular file (" + FileKindName(status.st_mode) + ")";
}

std::string FileBesideLevel(const std::string& path, const std::string& ending, int n) {
    return path + ending + (n == 0 ? "" : "." + std::to_string(n));
}

// How many numbered names are tried for a copy that never replaces a file.
static constexpr int kFreeNameTries = 100;

// Writes each file's bytes beside it as name + ".mine" (or ".mine.1", ...: the first
// number free for all of them, so that the pair keeps one name), never over a file.
static std::string WriteBesideAsMine(const std::vector<std::string>& paths,
                                     const std::vector<std::string>& bytes,
                                     const std::vector<int>& modes,
                                     std::vector<std::string>& written) {
    for (int n = 0; n < kFreeNameTries; ++n) {
        bool free = true;
        struct stat status;
        for (const std::string& path : paths)
            free = free && ::lstat(FileBesideLevel(path, ".mine", n).c_str(), &status) != 0;
        if (!free)
            continue;
        written.clear();
        std::string reason;
        bool taken = false;
        for (size_t i = 0; i < paths.size() && reason.empty(); ++i) {
            const std::string mine = FileBesideLevel(paths[i], ".mine", n);
            reason = WriteNewFile(mine, bytes[i], &taken, modes[i]);
            if (reason.empty())
                written.push_back(mine);
        }
        if (reason.empty())
            return "";
        for (const std::string& mine : written)
            ::unlink(mine.c_str());
        written.clear();
        if (!taken) // another program took the name meanwhile: the next number
            return reason;
    }
    return "no free name for the copy beside " + EscapeForMessage(paths.front());
}

std::string WriteLevelFiles(const std::string& folder, const std::vector<LevelFileWrite>& files,
                            std::set<std::string>& backedUp, std::vector<std::string>* mine) {
    struct Target {
        std::string name;   // the level file's name in the folder
        std::string path;   // and its path
        SaveTarget written; // the file written: the path, or where its link leads; held
        bool existed = false;
        std::string old;
        int mode = kDefaultFileMode;
        bool changed = false; // not what this run read or last saved
    };
    // The folder is opened once, here; every file of the save is found and written from it.
    HeldFolder held;
    std::string reason = OpenFolder(folder, held);
    if (!reason.empty())
        return "cannot save into " + reason;
    // Every check first: nothing is written unless all pass.
    std::vector<Target> targets;
    bool changedMeanwhile = false;
    for (const LevelFileWrite& file : files) {
        Target target;
        target.name = file.name;
        target.path = (fs::path(folder) / file.name).string();
        // Through a link only to the player's own file, in a folder the player may write.
        reason = FollowToOwnFile(held, file.name, target.written);
        if (!reason.empty())
            return "cannot save over " + reason;
        target.existed = ReadOldFile(target.written, target.old, reason);
        if (!reason.empty())
            return "cannot read the old file: " + reason;
        if (target.existed)
            target.mode = static_cast<int>(target.written.status.st_mode & 07777);
        target.changed = file.expected && (!target.existed || target.old != *file.expected);
        changedMeanwhile = changedMeanwhile || target.changed;
        if (target.existed && backedUp.count(target.path) == 0) {
            reason = NotRegularFileThere(target.path + ".bak");
            if (!reason.empty())
                return "cannot keep a backup: " + reason;
        }
        targets.push_back(std::move(target));
    }
    std::vector<JournalFile> change;
    for (size_t n = 0; n < files.size(); ++n)
        change.push_back({files[n].name, &targets[n].written, files[n].bytes, targets[n].mode});

    // The new files are written whole before the lock is taken: it is held, and its file is
    // in the folder, only for the short rest of the save.
    std::vector<std::string> temporaries;
    if (!changedMeanwhile) {
        reason = WriteTemporaries(change, temporaries);
        if (!reason.empty())
            return reason;
    }
    // One save at a time in the folder, from the comparison to the last rename.
    const SaveLock lock(held);
    if (!lock.Problem().empty()) {
        RemoveTemporaries(change, temporaries);
        return lock.Problem();
    }
    // Compared again under the lock: still the file read, holding what it held.
    for (size_t n = 0; n < files.size() && !changedMeanwhile; ++n)
        changedMeanwhile = files[n].expected && !StillAsRead(targets[n].written, targets[n].old);

    if (changedMeanwhile) {
        // Another program changed a file since this run read it: theirs stays.
        RemoveTemporaries(change, temporaries);
        std::vector<std::string> paths, bytes, written;
        std::vector<int> modes;
        for (size_t n = 0; n < files.size(); ++n) {
            paths.push_back(targets[n].path);
            bytes.push_back(files[n].bytes);
            modes.push_back(targets[n].mode);
        }
        reason = WriteBesideAsMine(paths, bytes, modes, written);
        if (reason.empty() && mine != nullptr)
            *mine = written;
        return reason;
    }

    for (const Target& target : targets) {
        if (!target.existed || backedUp.count(target.path) != 0)
            continue;
        reason = WriteFileReplacingIn(held, target.name + ".bak", target.old, target.mode);
        if (!reason.empty()) {
            RemoveTemporaries(change, temporaries);
            return "cannot keep a backup: " + reason;
        }
        backedUp.insert(target.path);
    }
    return PutTemporariesInPlace(held, change, temporaries);
}

// The files a save or an exit leaves beside the level files.
static bool IsSaveLeftover(const std::string& name) {
    if (name == kSaveJournalName || name == kSaveLockName || name == kPlayerCopyOriginName)
        return true;
    for (const std::string ending : {".bak", ".tmp", ".unsaved", ".mine"}) {
        // The ending itself, or it with a number after it (".mine.2").
        const std::size_t at = name.rfind(ending);
        if (at == std::string::npos)
            continue;
        const std::string rest = name.substr(at + ending.size());
        if (rest.empty() || (rest.size() > 1 && rest[0] == '.' &&
                             rest.find_first_not_of("0123456789", 1) == std::string::npos))
            return true;
    }
    return false;
}

std::string PreparePlayerCopy(const std::string& gameFolder, const std::string& playerFolder) {
    std::error_code error;
    fs::create_directories(playerFolder, error);
    if (error)
        return "cannot make " + playerFolder + ": " + error.message();
    fs::directory_iterator entries(gameFolder, error);
    if (error)
        return "cannot list " + gameFolder + ": " + error.message();
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || IsSaveLeftover(name))
            continue;
        const fs::path copy = fs::path(playerFolder) / name;
        if (fs::exists(fs::symlink_status(copy, error)))
            continue; // the player's own file stays
        std::string bytes;
        std::string reason = ReadFileToCopy(entry.path().string(), kMaxCopiedFileBytes, bytes);
        if (reason.empty())
            reason = WriteFileReplacing(copy.string(), bytes);
        if (!reason.empty())
            return "cannot copy the data: " + reason;
    }
    // Which folder the copy stands in for, so that later runs that find it read the copy.
    const std::string origin = (fs::path(playerFolder) / kPlayerCopyOriginName).string();
    const fs::path from = fs::canonical(gameFolder, error);
    if (!error && !fs::exists(fs::symlink_status(origin, error))) {
        const std::string reason = WriteNewFile(origin, from.string() + "\n");
        if (!reason.empty())
            return "cannot note where the copy comes from: " + reason;
    }
    return "";
}
