// LevelSave: where and how the edited level files are written.
//
// Every file goes through WriteFileReplacing (platform/Files), so a level
// file is at every moment either the old one or the new one. The first save
// of a run into a folder keeps the file that was there as name + ".bak".
// When the game's Data folder cannot be written (an installed game's), the
// files go to the player's own copy of the data instead, with the rest of
// the Data folder (the pictures) copied there first. Owns nothing between
// calls; the caller keeps which files it has backed up.
#pragma once

#include "app/DataFolder.h"
#include "world/Levels.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

// The largest level file the game edits and saves, in bytes: as much as the
// level reader reads, far beyond a 40 x 40 grid, and a bound on what a save
// holds in memory. A larger file is not edited.
constexpr std::size_t kMaxEditableLevelBytes = kLevelByteLimit;

// One file to write: its name in the folder and its whole new contents.
struct LevelFileWrite {
    std::string name;
    std::string bytes;
};

// Whether new files can be made in folder (false for a read-only one).
bool FolderWritable(const std::string& folder);

// Whether two paths name the same existing folder.
bool SameFolder(const std::string& one, const std::string& other);

// Writes the files into folder, each through WriteFileReplacing. First the
// files there now are read, and before a file is replaced the first time
// (its path not yet in backedUp) it is kept as name + ".bak" and its path
// added to backedUp. When a file cannot be written, those written before it
// in this call get their old contents back, so that the folder holds the old
// files or the new ones, not a mixture. Returns why, naming the file, or an
// empty text.
std::string WriteLevelFiles(const std::string& folder, const std::vector<LevelFileWrite>& files,
                            std::set<std::string>& backedUp);

// Makes the player's copy folder (with its parents) and copies into it every
// regular file of the game's Data folder that it does not hold yet (the
// pictures and the level files; not the ".bak", ".tmp" and ".unsaved" files).
// Returns why it could not, or an empty text.
std::string PreparePlayerCopy(const std::string& gameFolder, const std::string& playerFolder);
