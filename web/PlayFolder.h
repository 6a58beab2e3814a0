// PlayFolder: which folder the page's game plays from, in one place. The
// game reads "Data/..." relative to the working directory, as on the desktop;
// in the page that is kPlayFolder, whose Data folder starts as a copy of the
// shipped data (preloaded at kShippedDataFolder). What fills it otherwise
// (the player's saved town, a shared link) does so before the game starts.
#pragma once

#include <string>

// Where emcc's --preload-file puts the shipped Data folder.
constexpr const char* kShippedDataFolder = "/Data";
// The working directory of the game; its Data folder is the one played.
constexpr const char* kPlayFolder = "/play";

// Makes kPlayFolder/Data, with a copy of every shipped file (in its folders
// too: the sounds') it does not hold
// yet, and enters kPlayFolder. Returns what went wrong, or an empty text.
std::string PreparePlayFolder();
