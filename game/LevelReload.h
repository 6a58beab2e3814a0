// LevelReload: the level files read again while the game runs (F5).
//
// Replaces the six item lists and their counts of the world state with what
// the files now hold, or, when a file cannot be read, puts back what was
// there so that the game keeps its world. Owns nothing between calls; the
// viewer, the angles and the textures are left alone.
#pragma once

#include <string>

// Reads both level files again with ReadLevelOne and ReadLevelTwo. When
// either cannot be read, restores every list and count as they were, sets
// reason to why (it names the file) and returns false.
bool ReloadLevels(const std::string& levelOnePath, const std::string& levelTwoPath,
                  std::string& reason);
