// EditSaving: edit mode's edits leaving the game: Ctrl+S writing the edited
// level files (or the player's own copy of them), the page's reading and
// restoring of them, and the unsaved edits kept beside the files when the
// game ends at once. The state is edit/EditMode.cpp's (edit/EditState.h).
#include "edit/EditMode.h"

#include "edit/EditState.h"
#include "edit/LevelSave.h"
#include "gfx/WorldLists.h"
#include "platform/Files.h"
#include "platform/SavedFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace EditModeState;

// Ctrl+S without the hook: see SaveEdits.
static bool WriteEdits(bool& keptBeside) {
    std::vector<LevelFileWrite> writes;
    std::vector<int> storeys;
    bool anyLoaded = false;
    for (int storey = 0; storey < 2; ++storey) {
        const EditedFile& file = edit.files[storey];
        anyLoaded = anyLoaded || file.loaded;
        // Only the files this run edited: another program's change to the other stays.
        if (!file.loaded || file.cells == file.savedCells)
            continue;
        writes.push_back({kFileNames[storey], WriteLevelCells(file.saved, file.cells), file.saved});
        storeys.push_back(storey);
    }
    if (!anyLoaded) {
        ShowEditMessage("nothing to save: no level file could be read for editing");
        return false;
    }
    if (writes.empty()) {
        ShowEditMessage("no unsaved edits");
        return true;
    }

    std::string folder = edit.folder;
    std::string reason;
    if (!FolderWritable(folder)) {
        // The installed game's Data folder: the player's own copy takes the files.
        const std::string own = PlayerDataFolder();
        if (folder != kGameDataFolder || own.empty() || SameFolder(folder, own))
            reason = folder + " cannot be written";
        else
            reason = PreparePlayerCopy(folder, own);
        folder = own;
    }
    std::vector<std::string> mine;
    if (reason.empty())
        reason = WriteLevelFiles(folder, writes, edit.backedUp, &mine);
    if (!reason.empty()) {
        ShowEditMessage("NOT saved: " + reason + "; the edits are kept");
        std::fprintf(stderr, "tolvara: Ctrl+S: not saved: %s; the edits are kept in the game.\n",
                     reason.c_str());
        return false;
    }
    for (size_t n = 0; n < writes.size(); ++n) {
        EditedFile& file = edit.files[storeys[n]];
        // Beside another program's file, what this run read stays what a later save expects.
        if (mine.empty())
            file.saved = writes[n].bytes;
        file.savedCells = file.cells;
    }
    if (folder != edit.folder) {
        edit.folder = folder;
        std::fprintf(stderr,
                     "tolvara: the game's Data folder cannot be written; the levels are saved in "
                     "your own copy, %s, which the game reads from now on.\n",
                     folder.c_str());
    }
    edit.undo.clear();
    keptBeside = !mine.empty();
    if (!mine.empty()) {
        std::string names;
        for (const std::string& path : mine)
            names += (names.empty() ? "" : " and ") + path;
        ShowEditMessage("changed by another program since read: kept; your edits saved as " +
                        names);
        std::fprintf(stderr,
                     "tolvara: Ctrl+S: the level files were changed by another program since the "
                     "game read them; they are kept as they are, and your edits are saved as "
                     "%s.\n",
                     names.c_str());
        return true;
    }
    std::string names;
    for (const LevelFileWrite& write : writes)
        names += (names.empty() ? "" : " and ") + write.name;
    ShowEditMessage("saved in " + edit.folder);
    std::fprintf(stderr, "tolvara: Ctrl+S: saved %s in %s\n", names.c_str(), edit.folder.c_str());
    return true;
}

bool SaveEdits(bool* keptBeside) {
    bool beside = false;
    const bool saved = WriteEdits(beside);
    if (keptBeside != nullptr)
        *keptBeside = beside;
    if (saved)
        NoteSavedFile(SavedFile::LevelFolder, edit.folder);
    return saved;
}

bool EditedLevelBytes(EditStorey storey, std::string& bytes) {
    const EditedFile& file = edit.files[static_cast<int>(storey)];
    if (!file.loaded)
        return false;
    bytes = WriteLevelCells(file.saved, file.cells);
    return true;
}

std::string RestoreEdits(const std::string (&texts)[2]) {
    if (!HasUnsavedEdits())
        LoadEditedFiles();
    for (int storey = 0; storey < 2; ++storey)
        if (!edit.files[storey].loaded)
            return "cannot edit " + std::string(kFileNames[storey]) + ": " +
                   edit.files[storey].problem;
    for (int storey = 0; storey < 2; ++storey) {
        edit.files[storey].cells = CellsOfLevelText(texts[storey]);
        ItemsFromCells(storey);
    }
    BuildWorldLists();
    edit.undo.clear();
    edit.on = true; // the edits in sight, and Ctrl+S at hand
    ShowEditMessage(HasUnsavedEdits() ? "unsaved edits restored: Ctrl+S saves them"
                                      : "nothing to restore: the files already hold these cells");
    return "";
}

// The system's folder for temporary files: TMPDIR when it is absolute, else /tmp.
static std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// Writes bytes to folder/name.unsaved, or the first free .unsaved.N, never over a file, with
// the given mode. Empty (path set) or why not.
static std::string WriteUnsavedIn(const std::string& folder, const std::string& name,
                                  const std::string& bytes, int mode, std::string& path) {
    std::string reason = "no free name for " + name + ".unsaved in " + folder;
    for (int n = 0; n < 100; ++n) {
        path = FileBesideLevel(folder + "/" + name, ".unsaved", n);
        bool taken = false;
        std::string tried = WriteNewFile(path, bytes, &taken, mode);
        if (tried.empty())
            return "";
        if (!taken)
            return tried; // no space, no permission: not a matter of the name
    }
    return reason;
}

void KeepUnsavedEdits() {
    if (edit.shared)
        return; // a shared town's edits are the town's, never the level files'
    for (int storey = 0; storey < 2; ++storey) {
        const EditedFile& file = edit.files[storey];
        if (!file.loaded || file.cells == file.savedCells)
            continue;
        const std::string bytes = WriteLevelCells(file.saved, file.cells);
        struct stat status;
        const int mode = ::stat(PathOf(storey).c_str(), &status) == 0
                             ? static_cast<int>(status.st_mode & 07777)
                             : kDefaultFileMode;
        // Beside the level file; else the player's own folder; else the temporary folder.
        std::vector<std::string> folders{edit.folder};
        const std::string own = PlayerDataFolder();
        std::error_code error;
        if (!own.empty() && !SameFolder(own, edit.folder) &&
            (std::filesystem::create_directories(own, error), !error))
            folders.push_back(own);
        folders.push_back(TemporaryFolder());
        std::string path, reasons;
        bool kept = false;
        for (const std::string& folder : folders) {
            std::string reason = WriteUnsavedIn(folder, kFileNames[storey], bytes, mode, path);
            if (reason.empty()) {
                kept = true;
                break;
            }
            reasons += (reasons.empty() ? "" : "; ") + reason;
        }
        if (kept)
            std::fprintf(stderr,
                         "tolvara: unsaved edits of %s kept in %s; the level file itself is "
                         "unchanged.\n",
                         PathOf(storey).c_str(), path.c_str());
        else
            std::fprintf(stderr, "tolvara: unsaved edits of %s are lost: %s\n",
                         PathOf(storey).c_str(), reasons.c_str());
        if (kept && !reasons.empty())
            std::fprintf(stderr, "tolvara: (not written beside it: %s)\n", reasons.c_str());
    }
}
