// CommandLine: the program's options. Parses the arguments from one table of
// options into a CommandLine value and writes the help and usage texts from
// the same table. Touches neither the display nor the disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The program's exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the game could not start or stopped on an error
constexpr int kExitUsage = 2;   // an unknown option or a bad value

// What the command line asks for. An option not given stays empty, so that
// the dialog keeps its own default.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool play = false; // skip the dialog and start the game at once
    std::optional<std::string> dataFolder;
    std::optional<bool> fullScreen;
    std::optional<int> width; // width and height are given together
    std::optional<int> height;
    std::optional<int> colorBits;
    std::optional<int> fps;    // frames a second at most; 0: no cap
    std::optional<bool> vsync; // false: the buffer swap does not wait for the display
};

// The options, or the first thing wrong with the arguments.
struct ParsedCommandLine {
    CommandLine options;
    std::string error; // empty when the arguments are good
};

// Parses the arguments after the program name. Takes "--name value" and
// "--name=value"; when an option comes twice, the last one counts.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The synopsis and a pointer to --help: what a bad command line gets.
std::string UsageText(const std::string& program);

// The full help: synopsis, every option, where the data is looked for (the
// installed data folder is named), controls and exit statuses.
std::string HelpText(const std::string& program, const std::string& installedDataFolder);
