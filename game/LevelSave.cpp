// LevelSave: writing the edited level files, with backups and the player's copy.
#include "game/LevelSave.h"

#include "platform/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The largest file of the Data folder copied into the player's copy.
static constexpr std::size_t kMaxCopiedFileBytes = 64 * 1024 * 1024;

// Making a new entry in a directory takes search permission as well as write permission, so both
// are asked for together. A folder that does not exist gives false too.
bool FolderWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

// Compares what the paths resolve to, not their text, so a link to a folder counts as that folder.
// A path that cannot be resolved gives false.
bool SameFolder(const std::string& one, const std::string& other) {
    std::error_code error;
    return fs::equivalent(one, other, error) && !error;
}

// What a file holds now: false when there is none. Fails (reason set) when
// it cannot be read whole.
static bool ReadOldFile(const std::string& path, std::string& old, std::string& reason) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as something there
    // and goes on to the read.
    if (!fs::exists(fs::symlink_status(path, error)))
        return false;
    bool cutShort = false;
    reason = ReadRegularFile(path, kMaxEditableLevelBytes, old, &cutShort);
    // A cut-short read comes back without a reason. Left so, the partial text would become the
    // backup and be what a failed save puts back.
    if (reason.empty() && cutShort)
        reason = path + ": larger than the game edits";
    // Also reached when the read failed, so the caller must look at reason before using old.
    return true;
}

std::string WriteLevelFiles(const std::string& folder, const std::vector<LevelFileWrite>& files,
                            std::set<std::string>& backedUp) {
    struct Target {
        std::string path;
        bool existed;
        std::string old;
    };
    // Every old file is read and backed up before the first is replaced, so a failure in this loop
    // leaves the level files untouched.
    std::vector<Target> targets;
    for (const LevelFileWrite& file : files) {
        Target target{(fs::path(folder) / file.name).string(), false, ""};
        std::string reason;
        target.existed = ReadOldFile(target.path, target.old, reason);
        if (!reason.empty())
            return "cannot read the old file: " + reason;
        if (target.existed && backedUp.count(target.path) == 0) {
            reason = WriteFileReplacing(target.path + ".bak", target.old);
            if (!reason.empty())
                return "cannot keep a backup: " + reason;
        }
        // Added even when no file was there: otherwise the second save of a run would back up the
        // first save's output as if it were the original.
        backedUp.insert(target.path);
        targets.push_back(std::move(target));
    }
    // targets[n] belongs to files[n]. If the write at n = 1 fails, only target 0 is put back.
    for (size_t n = 0; n < files.size(); ++n) {
        std::string reason = WriteFileReplacing(targets[n].path, files[n].bytes);
        if (reason.empty())
            continue;
        // Put back the ones already written.
        for (size_t back = 0; back < n; ++back) {
            const Target& target = targets[back];
            std::string undone;
            if (target.existed)
                undone = WriteFileReplacing(target.path, target.old);
            else if (::unlink(target.path.c_str()) != 0)
                undone = target.path + ": " + SystemReason(errno);
            // A failed undo is added to the reason and the loop goes on, so the remaining files
            // still get their turn.
            if (!undone.empty())
                reason += "; and the new " + target.path + " could not be undone: " + undone;
        }
        return reason;
    }
    return "";
}

// The files a save or an exit leaves beside the level files.
static bool IsSaveLeftover(const std::string& name) {
    for (const char* ending : {".bak", ".tmp", ".unsaved"}) {
        const std::string end = ending;
        // The length test comes first because the unsigned subtraction would wrap for a shorter
        // name. For "Level.dat.bak", 13 - 4 = 9 is where ".bak" starts.
        if (name.size() >= end.size() &&
            name.compare(name.size() - end.size(), end.size(), end) == 0)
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
        // Files copied by an earlier call are passed over here too, so a call after a failure
        // carries on with what is still missing.
        if (fs::exists(fs::symlink_status(copy, error)))
            continue; // the player's own file stays
        std::string bytes;
        bool cutShort = false;
        std::string reason =
            ReadRegularFile(entry.path().string(), kMaxCopiedFileBytes, bytes, &cutShort);
        if (reason.empty() && cutShort)
            reason = entry.path().string() + ": too large to copy";
        if (reason.empty())
            reason = WriteFileReplacing(copy.string(), bytes);
        if (!reason.empty())
            return "cannot copy the data: " + reason;
    }
    return "";
}
