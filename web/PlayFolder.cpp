// PlayFolder: the folder the page's game plays from (see PlayFolder.h).
#include "web/PlayFolder.h"

#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// More than any shipped file (the pictures are a few tens of KB).
constexpr std::size_t kMostCopiedBytes = 64u << 20;

// A shipped file's bytes as a new file at target. The play folder is in the
// page's memory and the game alone writes to it, so no crash leaves a copy
// half made: an exclusive create and a write do what WriteNewFile's
// temporary, sync and rename do, without their cost in the page's file
// system (a third of a millisecond a file, some 10 ms of the game's start).
// A copy that fails is taken away again.
static std::string WriteCopy(const std::string& target, const std::string& bytes) {
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return target + ": " + std::strerror(errno);
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0)
            done += static_cast<std::size_t>(wrote);
        else if (wrote == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return std::string();
    ::unlink(target.c_str());
    return target + ": " + std::strerror(error);
}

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
            problem = WriteCopy(target.string(), bytes);
        if (!problem.empty())
            return problem;
    }
    if (error)
        return std::string(kShippedDataFolder) + ": " + error.message();
    if (chdir(kPlayFolder) != 0)
        return std::string(kPlayFolder) + ": " + std::strerror(errno);
    return std::string();
}
