// TownPage: the town's storage and sharing in the wasm (see TownPage.h).
#include "web/TownPage.h"

#include "edit/EditMode.h"
#include "game/LevelReload.h"
#include "game/SharedTown.h"
#include "gfx/WorldLists.h"
#include "web/BrowserPlatform.h"
#include "platform/Files.h"
#include "platform/SavedFiles.h"
#include "web/PlayFolder.h"
#include "web/TownStore.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

namespace {

// The play folder as the game names it (the working directory's Data).
const std::string kPlayData = "Data";

bool townPrepared = false;

// The last level file TolvaraLevelFile gave, or why it could not.
std::string levelFile, levelFileProblem;
// What the checker found in the last pair loaded or restored that plays.
std::string loadFindings;

// Ctrl+S saved the play folder: its pair goes to kSavingFolder, and town.js
// keeps it in the browser's store; until the store says it is whole there,
// the game's line says only that it is being kept. F12 wrote a picture: the
// page downloads it and it is removed from the page's memory.
void OnSavedFile(SavedFile what, const std::string& path) {
    if (what == SavedFile::LevelFolder) {
        const std::string reason = town::KeepTown(path, kSavingFolder);
        if (!reason.empty())
            std::fprintf(stderr, "tolvara: the town is not kept in the browser: %s\n",
                         reason.c_str());
        SayInEditMode("saved in the game; keeping it in this browser...");
        EM_ASM({ Module.onTownSaved&& Module.onTownSaved(UTF8ToString($0), performance.now()); },
               reason.c_str());
        return;
    }
    EM_ASM(
        {
            const path = UTF8ToString($0);
            if (Module.onPictureSaved)
                Module.onPictureSaved(path, FS.readFile(path));
            FS.unlink(path);
        },
        path.c_str());
}

// The picture changes (a window shown again is drawn afresh), and a loop
// standing still wakes for it.
void RedrawSoon() {
    QueueMessage(VisibleMessage(true));
}

const char* SourceName(town::TownSource source) {
    switch (source) {
    case town::TownSource::Link:
        return "link";
    case town::TownSource::Saved:
        return "saved";
    case town::TownSource::Shipped:
        break;
    }
    return "shipped";
}

} // namespace

void KeepUnsavedInPage() {
    if (!HasUnsavedEdits())
        return;
    std::string pair[2];
    if (!EditedLevelBytes(EditStorey::Ground, pair[0]) ||
        !EditedLevelBytes(EditStorey::Above, pair[1]))
        return;
    EM_ASM(
        {
            if (Module.onUnsavedAtEnd)
                Module.onUnsavedAtEnd(HEAPU8.slice($0, $0 + $1), HEAPU8.slice($2, $2 + $3));
        },
        pair[0].data(), pair[0].size(), pair[1].data(), pair[1].size());
    // The page keeps them now; the game's own keeping would leave them in the
    // page's memory only, beside the play folder.
    ResetEditMode();
}

std::string PrepareTown() {
    if (townPrepared)
        return "";
    townPrepared = true;
    SetSavedFileHook(OnSavedFile);
    // What town.js found in the address: 0 no town, 1 unpacked, 2 broken.
    const int linkState = EM_ASM_INT({ return Module.townLinkState | 0; });
    const town::LinkState link = linkState == 1   ? town::LinkState::Unpacked
                                 : linkState == 2 ? town::LinkState::Broken
                                                  : town::LinkState::None;
    const town::TownChoice choice =
        town::ChooseTown(kPlayData, link, kLinkTownFolder, kSavedTownFolder);
    if (!choice.problem.empty())
        std::fprintf(stderr, "tolvara: %s; the shipped town opens.\n", choice.problem.c_str());
    EM_ASM(
        {
            Module.onTownChosen&& Module.onTownChosen(UTF8ToString($0), UTF8ToString($1),
                                                      UTF8ToString($2));
        },
        SourceName(choice.source), choice.problem.c_str(), choice.findings.c_str());
    return "";
}

extern "C" {

// The bytes of a level file as the town stands (storey 0: Level.dat, 1:
// Level2.dat): what Ctrl+S would write, unsaved edits included, else the
// play folder's file as it is. Its size is TolvaraLevelFileSize(); nullptr
// when it cannot be read (the reason is then the text at the pointer of
// TolvaraLevelFileProblem()).
EMSCRIPTEN_KEEPALIVE const char* TolvaraLevelFile(int storey) {
    levelFile.clear();
    levelFileProblem.clear();
    // A shared town's files are those a copy of it holds, as on the desktop.
    if (InSharedTown()) {
        if (SharedTownLevelText(storey, levelFile))
            return levelFile.data();
        levelFileProblem = "the shared town has not come from the server yet";
        return nullptr;
    }
    const EditStorey which = storey == 0 ? EditStorey::Ground : EditStorey::Above;
    if (EditedLevelBytes(which, levelFile))
        return levelFile.data();
    town::LevelPair pair;
    levelFileProblem = town::ReadLevelPair(kPlayData, pair);
    if (!levelFileProblem.empty())
        return nullptr;
    levelFile = pair.bytes[storey == 0 ? 0 : 1];
    return levelFile.data();
}

EMSCRIPTEN_KEEPALIVE int TolvaraLevelFileSize() {
    return static_cast<int>(levelFile.size());
}

EMSCRIPTEN_KEEPALIVE const char* TolvaraLevelFileProblem() {
    return levelFileProblem.c_str();
}

// Replaces the running game's town with the pair in folder (a pair the
// player chose, or the shipped Data folder), as F5 reads the levels again:
// refused while there are unsaved edits; read with the same bounded readers,
// and nothing changes unless both files read well. The pair is then the play
// folder's (not yet the saved town: Ctrl+S keeps it). Returns "" or why not.
EMSCRIPTEN_KEEPALIVE const char* TolvaraLoadLevels(const char* folder) {
    static std::string result;
    result.clear();
    loadFindings.clear();
    bool checked = false; // the checker's reachability read the pair into the item lists
    if (HasUnsavedEdits()) {
        SayInEditMode("not loaded: save (Ctrl+S) or undo (Ctrl+Z) the edits first");
        result = "there are unsaved edits; save them with Ctrl+S or undo them with Ctrl+Z first";
    } else {
        town::LevelPair pair;
        const town::PairCheck check = town::CheckLevelPair(folder, pair);
        result = check.refusal;
        loadFindings = check.findings;
        checked = result.empty();
        if (result.empty())
            result = town::WriteLevelPair(kPlayData, pair);
        // The world as F5 makes it; the lists stay as they were should the
        // play folder not read back.
        if (result.empty() &&
            ReloadLevels(kPlayData + "/Level.dat", kPlayData + "/Level2.dat", result)) {
            BuildWorldLists();
            ReadEditedFilesAgain();
            std::fprintf(stderr, "tolvara: the levels were loaded from %s.\n", folder);
            if (HitsObstacle(kHereNotAStep))
                std::fprintf(stderr, "tolvara: you now stand inside a wall or block and cannot "
                                     "walk; move it and load again.\n");
        }
    }
    if (!result.empty())
        std::fprintf(stderr, "tolvara: cannot load the levels: %s; the town stays as it was.\n",
                     result.c_str());
    // The checker read the new Level.dat into the item lists: when that pair
    // is not played after all, they are made from the play folder again.
    std::string again;
    if (!result.empty() && checked &&
        ReloadLevels(kPlayData + "/Level.dat", kPlayData + "/Level2.dat", again))
        BuildWorldLists();
    RedrawSoon();
    return result.c_str();
}

// What the level checker found in the pair TolvaraLoadLevels last played or
// TolvaraRestoreEdits last put back (findings that leave a level that
// plays), or "".
EMSCRIPTEN_KEEPALIVE const char* TolvaraLoadFindings() {
    return loadFindings.c_str();
}

// Removes the saved town from kSavedTownFolder (town.js removes it from the
// store). Returns "" or why not.
EMSCRIPTEN_KEEPALIVE const char* TolvaraForgetTown() {
    static std::string result;
    result = town::ForgetTown(kSavedTownFolder);
    return result.c_str();
}

// What the page's store made of the last save: the game's line says it.
EMSCRIPTEN_KEEPALIVE void TolvaraTownKept(const char* text) {
    SayInEditMode(text != nullptr ? text : "");
    std::fprintf(stderr, "tolvara: Ctrl+S: %s\n", text != nullptr ? text : "");
    RedrawSoon();
}

// Puts back the unsaved edits of an earlier visit, the pair in folder
// (read and checked as a loaded pair is: a record the store damaged is
// refused with the checker's findings), as edits over the town being
// played: unsaved until Ctrl+S. Returns "" or why not.
EMSCRIPTEN_KEEPALIVE const char* TolvaraRestoreEdits(const char* folder) {
    static std::string result;
    town::LevelPair pair;
    const town::PairCheck check = town::CheckLevelPair(folder, pair);
    result = check.refusal;
    loadFindings = result.empty() ? check.findings : "";
    if (result.empty())
        result = RestoreEdits(pair.bytes);
    // The checker read the pair's Level.dat into the item lists: when the
    // edits did not come back (RestoreEdits makes the lists from its cells),
    // they are made from the town being played again.
    std::string again;
    if (!result.empty() && !HasUnsavedEdits() &&
        ReloadLevels(kPlayData + "/Level.dat", kPlayData + "/Level2.dat", again))
        BuildWorldLists();
    RedrawSoon();
    return result.c_str();
}

// Whether edit mode has edits not yet saved.
EMSCRIPTEN_KEEPALIVE int TolvaraHasUnsavedEdits() {
    return HasUnsavedEdits() ? 1 : 0;
}

} // extern "C"
