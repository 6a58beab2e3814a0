// Screenshots: the frame on screen saved as a PNG in the user's pictures folder (F12).
#include "game/Screenshots.h"

#include "gfx/PngFile.h"
#include "gfx/ReadBack.h"
#include "platform/Files.h"
#include "platform/SavedFiles.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

// ---- The pictures folder ---------------------------------------------------

// A user-dirs file is a few lines; anything longer is not one.
static constexpr size_t kMaxUserDirsBytes = 64 * 1024;

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The folder one user-dirs line gives for XDG_PICTURES_DIR, or "".
static std::string PicturesDirFromLine(const std::string& line, const std::string& home) {
    static const std::string kKey = "XDG_PICTURES_DIR";
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (line.compare(at, kKey.size(), kKey) != 0)
        return "";
    at += kKey.size();
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != '=')
        return "";
    ++at;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != '"')
        return "";
    ++at;

    // Only $HOME or ${HOME}, and only at the start, followed by '/' or the end.
    std::string folder;
    for (const char* form : {"${HOME}", "$HOME"}) {
        size_t length = std::strlen(form);
        if (line.compare(at, length, form) == 0 &&
            (at + length < line.size() && (line[at + length] == '/' || line[at + length] == '"'))) {
            folder = home;
            at += length;
            break;
        }
    }
    bool closed = false;
    for (; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            closed = true;
            ++at;
            break;
        }
        if (c == '$' || c == '`')
            return ""; // a shell would expand it; we do not guess what to
        if (c == '\\') {
            if (++at >= line.size())
                return "";
            c = line[at];
        }
        folder += c;
    }
    if (!closed)
        return "";
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at < line.size() && line[at] != '#')
        return ""; // more than one word: not a plain assignment
    // A relative folder would land in the working directory: never that.
    if (folder.empty() || folder[0] != '/')
        return "";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string PicturesDirFromUserDirs(const std::string& text, const std::string& home) {
    std::string folder;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string candidate = PicturesDirFromLine(line, home);
        if (!candidate.empty())
            folder = candidate; // the last one counts, as with the shell
    }
    return folder;
}

std::string FindPicturesFolder(const std::string& home, const char* configHome) {
    std::string config =
        configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
    // Only a regular file: a FIFO or a device of that name is passed over at once.
    std::string text;
    if (ReadRegularFile(config + "/user-dirs.dirs", kMaxUserDirsBytes, text).empty()) {
        std::string folder = PicturesDirFromUserDirs(text, home);
        if (!folder.empty())
            return folder;
    }
    return home + "/Pictures";
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return "";
}

// ---- Naming and saving -----------------------------------------------------

std::string ScreenshotFileName(std::time_t when, int attempt) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string name = std::string("tolvara-") + stamp;
    if (attempt > 1)
        name += "-" + std::to_string(attempt);
    return name + ".png";
}

bool MakeFolders(const std::string& folder, std::string& reason) {
    // Each parent in turn, from the root down.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            const int error = errno;
            reason =
                "cannot create the folder " + EscapeForMessage(part) + ": " + SystemReason(error);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reason = EscapeForMessage(folder) + " is not a folder";
        return false;
    }
    return true;
}

std::string SaveFrameScreenshot(int32_t width, int32_t height, std::string& reason) {
    if (width <= 0 || height <= 0) {
        reason = "the window has no area to save";
        return "";
    }
    std::vector<uint8_t> rgb;
    if (!ReadBackFrame(width, height, rgb)) {
        reason = "OpenGL could not read the frame back";
        return "";
    }
    const std::string home = HomeFolder();
    if (home.empty()) {
        reason = "HOME is not set and the password database names no home folder";
        return "";
    }
    const std::string folder = FindPicturesFolder(home, std::getenv("XDG_CONFIG_HOME"));
    if (!MakeFolders(folder, reason))
        return "";

    PngPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.data = rgb.data();
    pixels.bottomUp = true; // glReadPixels starts at the bottom row
    const std::time_t now = std::time(nullptr);
    // Two pictures in one second get -2, -3 ...; an existing file is never replaced.
    constexpr int kMaxAttempts = 100;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const std::string path = folder + "/" + ScreenshotFileName(now, attempt);
        std::string why;
        bool taken = false; // by a file, a folder or a link, dangling or not
        if (WritePngFile(path, pixels, PngTarget::NewFileOnly, why, &taken)) {
            NoteSavedFile(SavedFile::Screenshot, path);
            return path;
        }
        if (!taken) {
            reason = "cannot write " + why;
            return "";
        }
    }
    reason = "every name for this second is taken in " + EscapeForMessage(folder);
    return "";
}
