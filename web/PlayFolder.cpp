// PlayFolder: the folder the page's game plays from (see PlayFolder.h).
#include "web/PlayFolder.h"

#include "platform/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// More than any shipped file (the pictures are a few tens of KB).
constexpr std::size_t kMostCopiedBytes = 64u << 20;

std::string PreparePlayFolder() {
    const fs::path data = fs::path(kPlayFolder) / "Data";
    std::error_code error;
    fs::create_directories(data, error);
    if (error)
        return data.string() + ": " + error.message();
    // Its folders too (the sounds' own).
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(kShippedDataFolder, error)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = data / entry.path().lexically_relative(kShippedDataFolder);
        if (fs::exists(target))
            continue; // already there: the player's own
        fs::create_directories(target.parent_path(), error);
        if (error)
            return target.parent_path().string() + ": " + error.message();
        // Read whole and written at once: std::filesystem's copy took the
        // page's file system some 13 ms for the shipped folder.
        std::string bytes;
        std::string problem = ReadFileToCopy(entry.path().string(), kMostCopiedBytes, bytes);
        if (problem.empty())
            problem = WriteNewFile(target.string(), bytes);
        if (!problem.empty())
            return problem;
    }
    if (error)
        return std::string(kShippedDataFolder) + ": " + error.message();
    if (chdir(kPlayFolder) != 0)
        return std::string(kPlayFolder) + ": " + std::strerror(errno);
    return std::string();
}
