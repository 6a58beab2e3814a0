// PlayFolder: the folder the page's game plays from (see PlayFolder.h).
#include "web/PlayFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string PreparePlayFolder() {
    const fs::path data = fs::path(kPlayFolder) / "Data";
    std::error_code error;
    fs::create_directories(data, error);
    if (error)
        return data.string() + ": " + error.message();
    for (const fs::directory_entry& entry : fs::directory_iterator(kShippedDataFolder, error)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = data / entry.path().filename();
        if (fs::exists(target))
            continue; // already there: the player's own
        fs::copy_file(entry.path(), target, error);
        if (error)
            return target.string() + ": " + error.message();
    }
    if (error)
        return std::string(kShippedDataFolder) + ": " + error.message();
    if (chdir(kPlayFolder) != 0)
        return std::string(kPlayFolder) + ": " + std::strerror(errno);
    return std::string();
}
