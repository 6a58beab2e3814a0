// Screenshots: the frame on screen saved as a PNG in the user's pictures folder (F12).
//
// Finds the pictures folder the way the desktop does (XDG_PICTURES_DIR in the
// user-dirs file, else ~/Pictures), never the working directory; names each
// picture by date and time without replacing an existing file. Owns nothing
// between calls. Reading the frame needs the game's rendering context.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The value of XDG_PICTURES_DIR in the text of a user-dirs file, read the
// way xdg-user-dirs writes it: XDG_PICTURES_DIR="$HOME/Pictures" or
// "/absolute/path". Only a leading $HOME (or ${HOME}) is expanded, to home;
// nothing is run. "" when no line gives a usable absolute folder.
std::string PicturesDirFromUserDirs(const std::string& text, const std::string& home);

// The pictures folder: XDG_PICTURES_DIR from $configHome/user-dirs.dirs
// (configHome is $XDG_CONFIG_HOME; when unset, empty or relative,
// home/.config), else home/Pictures. home must be an absolute path.
std::string FindPicturesFolder(const std::string& home, const char* configHome);

// The user's home folder: $HOME when it is an absolute path, else the
// password database's. "" when neither is known.
std::string HomeFolder();

// The file name of a screenshot taken at when (local time), e.g.
// tolvara-2026-12-15_12-34-56.png; attempt 2 and on add "-2", "-3" ...
std::string ScreenshotFileName(std::time_t when, int attempt);

// Makes folder and any missing parents. False with reason when it cannot.
bool MakeFolders(const std::string& folder, std::string& reason);

// Saves the frame just drawn (width x height pixels, still in the back
// buffer, not yet swapped) into the pictures folder and tells the platform
// (platform/SavedFiles). Returns the file's path, or "" with reason set.
std::string SaveFrameScreenshot(int32_t width, int32_t height, std::string& reason);
