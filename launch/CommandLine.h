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
    std::optional<float> mouseSensitivity; // 1 is a degree for every 10 pixels
    bool invertMouse = false;              // moving the mouse up looks down
    std::optional<int> fps;                // frames a second at most; 0: no cap
    std::optional<bool> vsync;             // false: the buffer swap does not wait for the display
    std::optional<int> volume;             // the sound's volume, 0..kMaxVolume
    bool mute = false;                     // start with the sound off
    std::optional<std::string> join;       // the invite address of a shared town
    std::optional<std::string> name;       // the player's name in it
};

// The loudest --volume, the sound as made.
constexpr int kMaxVolume = 100;

// The options, or the first thing wrong with the arguments.
struct ParsedCommandLine {
    CommandLine options;
    std::string error; // empty when the arguments are good
};

// Parses the arguments after the program name. Takes "--name value" and
// "--name=value"; when an option comes twice, the last one counts. The
// options start from start (what the settings file chose), so that the
// command line wins over it.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const CommandLine& start = CommandLine());

// One line "name = value" of the settings file, applied as the command line
// applies --name: an option that takes a value takes this one; a switch takes
// "true" (as if given) or "false" (left as it was). help and version are no
// settings. Returns what is wrong, or an empty text.
std::string ApplySetting(CommandLine& options, const std::string& name, const std::string& value);

// The synopsis and a pointer to --help: what a bad command line gets.
std::string UsageText(const std::string& program);

// A paragraph broken at its spaces into lines of at most 76 columns, indent
// included; every line starts with indent and ends with a newline.
std::string WrapWords(const std::string& paragraph, const std::string& indent = "");

// The full help: synopsis, every option, where the data is looked for (the
// installed data folder is named), the settings file, the controls and the
// exit statuses. controls lists them (one line each); empty, the help gives
// a short summary.
std::string HelpText(const std::string& program, const std::string& installedDataFolder,
                     const std::string& controls = std::string());
