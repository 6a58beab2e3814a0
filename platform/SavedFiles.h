// SavedFiles: what becomes of a file the game has written for the player,
// once it is complete: the saved level files and an F12 screenshot.
//
// On the desktop nothing: the files stay where they were written. Another
// platform sets a hook that takes them further (the browser build keeps the
// levels in the browser's storage and hands a screenshot to the page as a
// download). Owns the one hook; no SDL, no files of its own.
#pragma once

#include <string>

enum class SavedFile {
    LevelFolder, // Ctrl+S saved the level files; the path is their folder
    Screenshot,  // F12 wrote a picture; the path is the PNG file
};

// What is called after each such write; nullptr (the start) for nothing.
using SavedFileHook = void (*)(SavedFile what, const std::string& path);
void SetSavedFileHook(SavedFileHook hook);

// Tells the hook, if one is set, that path is written and complete.
void NoteSavedFile(SavedFile what, const std::string& path);

// Where a saved file went, as the player is told on screen: "saved as PATH"
// unless the platform set its own words (the page: "downloaded as NAME").
using SavedFileWhereText = std::string (*)(SavedFile what, const std::string& path);
void SetSavedFileWhereText(SavedFileWhereText text);
std::string SavedFileWhere(SavedFile what, const std::string& path);
