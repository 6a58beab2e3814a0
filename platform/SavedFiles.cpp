// SavedFiles: the hook for files the game has written for the player.
#include "platform/SavedFiles.h"

// Holds two process-wide function pointers, one called when a file is written and one wording
// where it went. Both start null, meaning do nothing and "saved as PATH"; setting null again
// restores that.
static SavedFileHook savedFileHook = nullptr;

void SetSavedFileHook(SavedFileHook hook) {
    savedFileHook = hook;
}

void NoteSavedFile(SavedFile what, const std::string& path) {
    if (savedFileHook != nullptr)
        savedFileHook(what, path);
}

static SavedFileWhereText savedFileWhereText = nullptr;

void SetSavedFileWhereText(SavedFileWhereText text) {
    savedFileWhereText = text;
}

std::string SavedFileWhere(SavedFile what, const std::string& path) {
    if (savedFileWhereText != nullptr)
        return savedFileWhereText(what, path);
    return "saved as " + path;
}
