// DataFolder: finds the Data folder and starts the game beside it.
#include "launch/DataFolder.h"

#include "platform/Files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Where `cmake --install` puts the Data folder, as an absolute path and
// relative to the installed programs' folder; set by the build.
#ifndef TOLVARA_INSTALLED_DATA
#define TOLVARA_INSTALLED_DATA ""
#endif
#ifndef TOLVARA_INSTALLED_DATA_FROM_BIN
#define TOLVARA_INSTALLED_DATA_FROM_BIN ""
#endif

// The game opens its files as "Data/<name>" from the working directory.
static const char* const kDataFolderName = "Data";
static const char* const kLevelFileName = "Level.dat";

// A path without "." and ".." steps and without a trailing separator.
static fs::path NormalFolder(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

std::vector<DataPlace> ListDataPlaces(const DataSearch& search) {
    std::vector<DataPlace> places;
    auto add = [&](const std::string& folder, const std::string& origin, bool named = false) {
        if (folder.empty())
            return;
        fs::path absolute = fs::path(search.workingFolder) / folder; // keeps an absolute folder
        std::string normal = NormalFolder(absolute).string();
        for (const DataPlace& place : places)
            if (place.folder == normal)
                return;
        places.push_back({normal, origin, named});
    };
    for (const DataSearchStep& step : kDataSearchSteps) {
        switch (step.kind) {
        case DataPlaceKind::Option:
            add(search.option.value_or(""), search.optionOrigin, true);
            break;
        case DataPlaceKind::Environment:
            add(search.environment.value_or(""), step.origin, true);
            break;
        case DataPlaceKind::WorkingDirectory:
            add(kDataFolderName, step.origin);
            break;
        case DataPlaceKind::PlayerCopy:
            // The levels an author saved from the installed game come before it
            // (and before any other folder the copy notes it was made from:
            // PreferPlayerCopy).
            add(search.playerCopy, step.origin);
            break;
        case DataPlaceKind::BesideProgram:
            if (!search.executableFolder.empty())
                add((fs::path(search.executableFolder) / kDataFolderName).string(), step.origin);
            break;
        case DataPlaceKind::Installed:
            // Relative to the executable first, so that a moved install still finds it.
            if (!search.executableFolder.empty() && !search.installedFromExecutable.empty())
                add((fs::path(search.executableFolder) / search.installedFromExecutable).string(),
                    step.origin);
            add(search.installedFolder, step.origin);
            break;
        }
    }
    return places;
}

std::string DataSearchForHelp(const std::string& installedFolder) {
    std::string text;
    for (const DataSearchStep& step : kDataSearchSteps)
        text += (text.empty() ? "" : ", ") +
                (step.helpName[0] != '\0' ? std::string(step.helpName) : installedFolder);
    return text;
}

// The folder that holds the Data folder: the game's working directory. Empty
// when the folder is not called Data, neither as given nor once its links are
// followed.
static fs::path GameFolderOf(const fs::path& folder) {
    if (folder.filename() == kDataFolderName)
        return folder.parent_path();
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    if (!error && real.filename() == kDataFolderName)
        return real.parent_path();
    return {};
}

// Why a folder that stat or open refused will not do, from the system's error.
static std::string FolderReason(int error) {
    return error == ENOENT ? "no such folder" : SystemReason(error);
}

std::string DataFolderProblem(const std::string& folder) {
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        return FolderReason(errno);
    if (!S_ISDIR(status.st_mode))
        return "not a folder";
    // Opened as the game will open it: only a regular file, and without waiting.
    std::string reason;
    const int fd = OpenRegularFileWithReason(folder + "/" + kLevelFileName, reason);
    if (fd < 0)
        return errno == ENOENT ? "no Level.dat in it"
                               : std::string(kLevelFileName) + " in it: " + reason;
    ::close(fd);
    if (GameFolderOf(NormalFolder(folder)).empty())
        return "holds Level.dat but is not named Data";
    return "";
}

// A folder the player names (--data, TOLVARA_DATA) is used or none is.
static bool IsExplicit(const DataPlace& place) {
    return place.named;
}

std::optional<DataPlace> FindDataFolder(const std::vector<DataPlace>& places) {
    for (const DataPlace& place : places) {
        if (DataFolderProblem(place.folder).empty())
            return place;
        // A folder the player named is the one to use, or none: never another in its stead.
        if (IsExplicit(place))
            return std::nullopt;
    }
    return std::nullopt;
}

std::string DataNotFoundMessage(const std::vector<DataPlace>& places) {
    if (!places.empty() && IsExplicit(places.front())) {
        const DataPlace& named = places.front();
        return "Cannot use the Data folder named by " + named.origin + ": " +
               EscapeForMessage(named.folder) + ": " + DataFolderProblem(named.folder) +
               "\nName a folder called Data that holds Level.dat, or leave " + named.origin +
               " out to let the game look for one.";
    }
    std::string text = "Cannot find the game's data: no folder called Data that holds Level.dat.\n"
                       "Places tried, in order:\n";
    for (const DataPlace& place : places)
        text += "  " + EscapeForMessage(place.folder) + " (" + place.origin +
                "): " + DataFolderProblem(place.folder) + "\n";
    text += "Name the Data folder with --data DIR or the TOLVARA_DATA environment variable.";
    return text;
}

std::string PlayerDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return (fs::path(dataHome) / "tolvara" / "Data").string();
    std::string home;
    if (const char* fromEnvironment = std::getenv("HOME"))
        home = fromEnvironment;
    if (home.empty())
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = entry->pw_dir;
    if (home.empty())
        return "";
    return (fs::path(home) / ".local" / "share" / "tolvara" / "Data").string();
}

DataLookup LookForDataFolder(const std::optional<std::string>& option,
                             const std::string& optionOrigin) {
    DataSearch search;
    search.option = option;
    search.optionOrigin = optionOrigin;
    if (const char* environment = std::getenv("TOLVARA_DATA"))
        search.environment = environment;
    std::error_code error;
    search.workingFolder = fs::current_path(error).string();
    search.executableFolder = ExecutableFolder();
    search.installedFromExecutable = TOLVARA_INSTALLED_DATA_FROM_BIN;
    search.installedFolder = TOLVARA_INSTALLED_DATA;
    search.playerCopy = PlayerDataFolder();

    DataLookup lookup;
    lookup.places = ListDataPlaces(search);
    lookup.found = FindDataFolder(lookup.places);
    PreferPlayerCopy(lookup, search.playerCopy);
    return lookup;
}

void PreferPlayerCopy(DataLookup& lookup, const std::string& copy) {
    if (!lookup.found || copy.empty())
        return;
    std::error_code error;
    const fs::path found = fs::canonical(lookup.found->folder, error);
    if (error || fs::equivalent(found, copy, error))
        return;
    std::string origin;
    if (!ReadRegularFile((fs::path(copy) / kPlayerCopyOriginName).string(), 4096, origin).empty())
        return;
    if (!origin.empty() && origin.back() == '\n')
        origin.pop_back();
    if (origin != found.string() || !DataFolderProblem(copy).empty())
        return;
    lookup.note = "reads your own copy " + EscapeForMessage(copy) + " instead of " +
                  EscapeForMessage(lookup.found->folder) +
                  ", which it was copied from when edits could not be saved there";
    lookup.found = DataPlace{NormalFolder(copy).string(), "your own copy"};
}

std::string EnterDataFolder(const std::string& folder) {
    fs::path gameFolder = GameFolderOf(NormalFolder(folder));
    if (gameFolder.empty())
        return EscapeForMessage(folder) + " is not called Data";
    std::error_code error;
    fs::current_path(gameFolder, error);
    if (error)
        return "cannot change into " + EscapeForMessage(gameFolder.string()) + ": " +
               error.message();
    // The folder may have changed since it was looked at.
    if (!fs::is_regular_file(fs::path(kDataFolderName) / kLevelFileName, error))
        return EscapeForMessage(gameFolder.string()) + "/Data holds no Level.dat";
    return "";
}

std::string ExecutableFolder() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.parent_path().string();
}
