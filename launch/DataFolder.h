// DataFolder: where the game's Data folder is, wherever the game is started.
//
// Lists the places to look in the order they count, picks the first that
// holds Level.dat and changes into the folder that holds that Data folder, so
// that the game's own paths ("Data/Level.dat") and messages stay as they are.
// Reads the file system and changes the working directory; nothing else.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One place the Data folder may be.
struct DataPlace {
    std::string folder; // absolute, normalised
    std::string origin; // why it is looked at: "--data", "TOLVARA_DATA", ...
    bool named = false; // the player named it: it is used, or none is
};

// The kinds of place the search looks at.
enum class DataPlaceKind {
    Option,           // --data DIR
    Environment,      // TOLVARA_DATA
    WorkingDirectory, // Data in the working directory
    PlayerCopy,       // the player's own copy, which edit mode saves to
    BesideProgram,    // Data beside the executable
    Installed,        // where the build installs it
};

// One step of the search: what it looks at, how a place found there is named
// (DataPlace::origin) and how --help names the step.
struct DataSearchStep {
    DataPlaceKind kind;
    const char* origin;
    const char* helpName; // the installed folder's own path when empty
};

// The steps in the order the search takes them. The search and --help both
// read this table, so that what --help lists is what the search does.
inline constexpr DataSearchStep kDataSearchSteps[] = {
    {DataPlaceKind::Option, "--data", "--data DIR (else the data line of the settings file)"},
    {DataPlaceKind::Environment, "TOLVARA_DATA", "$TOLVARA_DATA"},
    {DataPlaceKind::WorkingDirectory, "working directory", "Data in the working directory"},
    {DataPlaceKind::PlayerCopy, "your own copy",
     "your own copy, $XDG_DATA_HOME/tolvara/Data (by default ~/.local/share/tolvara/Data)"},
    {DataPlaceKind::BesideProgram, "beside the program", "Data beside the program"},
    {DataPlaceKind::Installed, "installed", ""},
};

// The steps of the search as --help names them, in order and separated by
// commas, with the installed folder named as given.
std::string DataSearchForHelp(const std::string& installedFolder);

// What the list of places is made from.
struct DataSearch {
    std::optional<std::string> option;      // --data DIR
    std::optional<std::string> environment; // TOLVARA_DATA
    std::string workingFolder;              // absolute
    std::string executableFolder;           // absolute; empty when unknown
    // The installed Data folder, relative to the executable's folder (found
    // again when the whole install moves), and where it was installed.
    std::string installedFromExecutable;
    std::string installedFolder;
    // The player's own copy of the data, which the game's edit mode saves to
    // when the installed Data folder cannot be written
    // ($XDG_DATA_HOME/tolvara/Data); looked at before the installed folder.
    std::string playerCopy = {};
    // What named option in messages: "--data", or the settings file's line.
    std::string optionOrigin = "--data";
};

// The file in the player's own copy that names the folder it was copied from
// (one absolute path and a newline).
constexpr const char* kPlayerCopyOriginName = ".tolvara-copied-from";

// The player's own copy of the data: $XDG_DATA_HOME/tolvara/Data, or
// ~/.local/share/tolvara/Data when XDG_DATA_HOME is unset, empty or relative.
// Empty when there is no home folder to put it in.
std::string PlayerDataFolder();

// The places in the order they count: --data, TOLVARA_DATA, Data in the
// working folder, the player's own copy, Data beside the executable, the
// installed Data folder. Empty
// settings are left out, relative ones taken from the working folder, and a
// folder already listed is not listed again.
std::vector<DataPlace> ListDataPlaces(const DataSearch& search);

// Why the game cannot use this folder as its Data folder, in the system's words where it has
// them ("permission denied", "a symlink loop", "Level.dat in it: not a regular file (a FIFO)");
// empty when it can.
std::string DataFolderProblem(const std::string& folder);

// The first usable place; nullopt when there is none, or when a folder named by --data or
// TOLVARA_DATA will not do: the folder the player names is used or none is, never another.
std::optional<DataPlace> FindDataFolder(const std::vector<DataPlace>& places);

// The message for no usable place: the named folder and why it will not do, else every place
// tried and why it did not do.
std::string DataNotFoundMessage(const std::vector<DataPlace>& places);

// The places this program looks for the Data folder, and the first usable one.
struct DataLookup {
    std::vector<DataPlace> places;
    std::optional<DataPlace> found; // nullopt when no place will do
    std::string note;               // for stderr: the player's own copy is read in found's stead
};

// When the player's own copy (copy) notes that it was copied from the folder
// found, because the game could not save there: the copy becomes the one
// found, and note says so. Anything else is left as it is.
void PreferPlayerCopy(DataLookup& lookup, const std::string& copy);

// Looks for the Data folder as every Tolvara program does, the game and
// tolvara-level alike, through the places of kDataSearchSteps; the installed
// Data folder is the one this build was made for.
// optionOrigin names where the option came from in messages.
DataLookup LookForDataFolder(const std::optional<std::string>& option,
                             const std::string& optionOrigin = "--data");

// Makes the folder that holds the Data folder the working directory. Returns
// what went wrong, or an empty text.
std::string EnterDataFolder(const std::string& folder);

// The folder of the running executable; empty when it cannot be read.
std::string ExecutableFolder();
