// Settings: the player's settings file, read at start and never written.
//
// $XDG_CONFIG_HOME/tolvara/tolvara.conf (~/.config/tolvara/tolvara.conf when
// XDG_CONFIG_HOME is not set): lines "name = value" with the command line's
// long option names, '#' comment lines and blank lines. Each line goes
// through the command line's own option table (ApplySetting), so every
// option the command line knows is a setting too, save help and version. A
// bad line is reported and skipped; a missing file is no fault.
#pragma once

#include "launch/CommandLine.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The folder of the player's settings ("$XDG_CONFIG_HOME/tolvara" or
// "$HOME/.config/tolvara"), or an empty text when neither variable gives one.
// An XDG_CONFIG_HOME that is not an absolute path is ignored, as the XDG
// rules ask.
std::string SettingsFolder(const char* xdgConfigHome, const char* home);

// The settings file and the controller mappings in that folder.
std::string SettingsFilePath(const std::string& folder);
std::string ControllerMappingsPath(const std::string& folder);

// The largest settings file read; the rest of a longer one is ignored.
constexpr std::size_t kSettingsFileLimit = 64 * 1024;

// What a settings file asks for, and one "FILE:LINE: why" for each line
// that was skipped (or "FILE: why" when the file could not be read).
struct SettingsFile {
    CommandLine options;
    std::vector<std::string> problems;
    std::string dataLine; // "FILE:LINE" of the "data =" line that counts; empty: none
};

// Reads the settings text of the file named name (for the messages).
SettingsFile ParseSettings(const std::string& name, const std::string& text);

// Reads the settings file at path; a missing file gives no options and no problems.
// A UTF-8 byte-order mark at its start is skipped.
SettingsFile ReadSettingsFile(const std::string& path);

// The Data folder the player names, and what named it, for the messages: the
// command line's --data wins over the settings file's "data =" line.
struct NamedDataFolder {
    std::optional<std::string> folder;
    std::string origin = "--data";
};
NamedDataFolder DataFolderNamed(const std::optional<std::string>& commandLine,
                                const SettingsFile& settings);
