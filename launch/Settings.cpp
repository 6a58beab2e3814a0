// Settings: the player's settings file, through the command line's table.
#include "launch/Settings.h"

#include "platform/Files.h"

#include <filesystem>
#include <system_error>

std::string SettingsFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/tolvara";
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/tolvara";
    return std::string();
}

std::string SettingsFilePath(const std::string& folder) {
    return folder + "/tolvara.conf";
}

std::string ControllerMappingsPath(const std::string& folder) {
    return folder + "/gamecontrollerdb.txt";
}

static std::string Trimmed(const std::string& text) {
    const char* const space = " \t\r\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A piece of a line fit for a message: its control characters escaped and
// no longer than a line of a terminal.
static std::string Quoted(const std::string& text) {
    constexpr size_t kLongest = 60;
    std::string shown = EscapeForMessage(text.substr(0, kLongest));
    return text.size() > kLongest ? shown + "..." : shown;
}

// Why a line is skipped, or an empty text when it was taken.
static std::string ApplyLine(CommandLine& options, const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return "not 'name = value': '" + Quoted(line) + "'";
    const std::string name = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));
    const std::string problem = ApplySetting(options, name, value);
    // The option's own words, with the line's text shown safely and not at
    // any length.
    constexpr size_t kLongest = 200;
    if (problem.size() > kLongest)
        return EscapeForMessage(problem.substr(0, kLongest)) + "...";
    return EscapeForMessage(problem);
}

SettingsFile ParseSettings(const std::string& name, const std::string& text) {
    SettingsFile settings;
    const std::string shownName = EscapeForMessage(name);
    // Editors on some systems begin a UTF-8 file with a byte-order mark.
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    size_t start = text.rfind(byteOrderMark, 0) == 0 ? byteOrderMark.size() : 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::optional<std::string> dataBefore = settings.options.dataFolder;
        std::string problem = ApplyLine(settings.options, line);
        const std::string where = shownName + ":" + std::to_string(number);
        if (!problem.empty())
            settings.problems.push_back(where + ": " + problem);
        else if (settings.options.dataFolder != dataBefore)
            settings.dataLine = where;
    }
    return settings;
}

SettingsFile ReadSettingsFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return SettingsFile(); // no settings: nothing to say
    std::string text;
    bool cutShort = false;
    std::string problem = ReadRegularFile(path, kSettingsFileLimit, text, &cutShort);
    if (!problem.empty()) {
        SettingsFile settings;
        settings.problems.push_back(problem + "; the settings file is not read");
        return settings;
    }
    if (cutShort) {
        // Only whole lines: the one the limit cut through goes too.
        const size_t lastEnd = text.find_last_of('\n');
        text.erase(lastEnd == std::string::npos ? 0 : lastEnd);
    }
    SettingsFile settings = ParseSettings(path, text);
    if (cutShort)
        settings.problems.push_back(EscapeForMessage(path) + ": longer than " +
                                    std::to_string(kSettingsFileLimit / 1024) +
                                    " KiB; the lines past that are ignored");
    return settings;
}

NamedDataFolder DataFolderNamed(const std::optional<std::string>& commandLine,
                                const SettingsFile& settings) {
    if (commandLine || !settings.options.dataFolder)
        return NamedDataFolder{commandLine, "--data"};
    return NamedDataFolder{settings.options.dataFolder, "the setting data at " + settings.dataLine};
}
