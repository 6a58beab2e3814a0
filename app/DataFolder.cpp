// DataFolder: finds the Data folder and starts the game beside it.
#include "app/DataFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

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
    auto add = [&](const std::string& folder, const char* origin) {
        if (folder.empty())
            return;
        fs::path absolute = fs::path(search.workingFolder) / folder; // keeps an absolute folder
        std::string normal = NormalFolder(absolute).string();
        for (const DataPlace& place : places)
            if (place.folder == normal)
                return;
        places.push_back({normal, origin});
    };
    add(search.option.value_or(""), "--data");
    add(search.environment.value_or(""), "TOLVARA_DATA");
    add(kDataFolderName, "working directory");
    // The levels an author saved from the installed game come before it.
    add(search.playerCopy, "your own copy");
    if (!search.executableFolder.empty()) {
        add((fs::path(search.executableFolder) / kDataFolderName).string(), "beside the program");
        if (!search.installedFromExecutable.empty())
            add((fs::path(search.executableFolder) / search.installedFromExecutable).string(),
                "installed");
    }
    add(search.installedFolder, "installed");
    return places;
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

std::string DataFolderProblem(const std::string& folder) {
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        return "no such folder";
    if (!fs::is_directory(status))
        return "not a folder";
    if (!fs::is_regular_file(fs::path(folder) / kLevelFileName, error))
        return "no Level.dat in it";
    if (GameFolderOf(NormalFolder(folder)).empty())
        return "holds Level.dat but is not named Data";
    return "";
}

std::optional<DataPlace> FindDataFolder(const std::vector<DataPlace>& places) {
    for (const DataPlace& place : places)
        if (DataFolderProblem(place.folder).empty())
            return place;
    return std::nullopt;
}

std::string DataNotFoundMessage(const std::vector<DataPlace>& places) {
    std::string text = "Cannot find the game's data: no folder called Data that holds Level.dat.\n"
                       "Places tried, in order:\n";
    for (const DataPlace& place : places)
        text += "  " + place.folder + " (" + place.origin +
                "): " + DataFolderProblem(place.folder) + "\n";
    text += "Name the Data folder with --data DIR or the TOLVARA_DATA environment variable.";
    return text;
}

std::string EnterDataFolder(const std::string& folder) {
    fs::path gameFolder = GameFolderOf(NormalFolder(folder));
    if (gameFolder.empty())
        return folder + " is not called Data";
    std::error_code error;
    fs::current_path(gameFolder, error);
    if (error)
        return "cannot change into " + gameFolder.string() + ": " + error.message();
    // The folder may have changed since it was looked at.
    if (!fs::is_regular_file(fs::path(kDataFolderName) / kLevelFileName, error))
        return gameFolder.string() + "/Data holds no Level.dat";
    return "";
}

std::string ExecutableFolder() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.parent_path().string();
}
