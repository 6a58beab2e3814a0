// LevelSave: where and how the edited level files are written.
//
// The files of a save are replaced as one change (platform/SaveJournal), so the
// level files are at every moment the old pair or the new one. A file is
// replaced only while it still holds what this run read or last saved; else
// the save goes beside it as name + ".mine". A level file that is a symlink is
// saved through to the file it leads to. The first save of a run into a
// folder keeps the file that was there as name + ".bak", with its mode.
// When the game's Data folder cannot be written (an installed game's), the
// files go to the player's own copy of the data instead, with the rest of
// the Data folder (the pictures) copied there first. Owns nothing between
// calls; the caller keeps which files it has backed up.
#pragma once

#include "launch/DataFolder.h"
#include "world/Levels.h"

#include <cstddef>
#include <optional>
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
    // What the file held when this run read or last saved it: it is replaced
    // only while it still holds exactly that. nullopt: replaced whatever it holds.
    std::optional<std::string> expected = std::nullopt;
};

// Whether new files can be made in folder (false for a read-only one).
bool FolderWritable(const std::string& folder);

// Whether two paths name the same existing folder.
bool SameFolder(const std::string& one, const std::string& other);

// Writes the files into folder as one change. First every check: the files
// there now are read (through a link to the file it leads to), and a ".bak"
// that would be written must be a regular file or none; nothing is written
// unless all pass. When a file no longer holds what `expected` says, nothing
// is replaced: every file goes beside its own as name + ".mine" (or
// ".mine.N", the first number free for all), named in mine. Else, before a
// file is replaced the first time (its path not yet in backedUp) it is kept
// as name + ".bak" and its path added to backedUp. Returns why, naming the
// file, or an empty text.
std::string WriteLevelFiles(const std::string& folder, const std::vector<LevelFileWrite>& files,
                            std::set<std::string>& backedUp,
                            std::vector<std::string>* mine = nullptr);

// A copy kept beside a level file: path + ending, then path + ending + ".N"
// for n from 1.
std::string FileBesideLevel(const std::string& path, const std::string& ending, int n);

// Makes the player's copy folder (with its parents) and copies into it every
// regular file of the game's Data folder that it does not hold yet (the
// pictures and the level files; not the ".bak", ".tmp", ".unsaved" and
// ".mine" files), and notes in it the folder it comes from (the data search
// then prefers the copy). Returns why it could not, or an empty text.
std::string PreparePlayerCopy(const std::string& gameFolder, const std::string& playerFolder);
