// Tolvara: the program entry. Reads the command line over the settings file,
// finds the Data folder and starts beside it, opens the display, then shows
// the setup dialog (or, with --play, starts the game at once) and runs until
// the game is over.
// Started with the internal argument --display-mode-watcher=FD, it is the
// full-screen game's display-mode watcher instead (desktop/DisplayModeWatcher).
#include "launch/CommandLine.h"
#include "launch/DataFolder.h"
#include "launch/Settings.h"
#include "desktop/SetupDialog.h"
#include "game/Controls.h"
#include "edit/LevelSave.h"
#include "platform/SaveJournal.h"
#include "platform/Files.h"
#include "game/FramePacing.h"
#include "desktop/DisplayModeWatcher.h"
#include "desktop/GlDriverPreload.h"
#include "desktop/QuietSoundLibraries.h"
#include "platform/Platform.h"
#include "platform/StartupSteps.h"
#include "game/GameRuntime.h"
#include "game/SharedTown.h"
#include "game/Sounds.h"
#include "net/JoinAddress.h"
#include "platform/Clipboard.h"
#include "gfx/Materials.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Where `cmake --install` puts the Data folder, for --help; set by the build.
#ifndef TOLVARA_INSTALLED_DATA
#define TOLVARA_INSTALLED_DATA ""
#endif
#ifndef TOLVARA_VERSION
#define TOLVARA_VERSION "unknown"
#endif

static const char* const kProgram = "tolvara";

// Says why the game cannot start, once: in a box (which also writes it to
// stderr), or only on stderr when there is no display.
static void ReportStartFailure(const std::string& text) {
    try {
        PlatformStart();
    } catch (const PlatformError&) {
        std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
        return;
    }
    ShowMessageBox("Tolvara", text);
    PlatformStop();
}

// Finds the Data folder and makes the folder that holds it the working
// directory. False after reporting why not.
static bool StartBesideData(const NamedDataFolder& named) {
    DataLookup lookup = LookForDataFolder(named.folder, named.origin);
    if (!lookup.found) {
        ReportStartFailure(DataNotFoundMessage(lookup.places));
        return false;
    }
    if (!lookup.note.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, lookup.note.c_str());
    std::string problem = EnterDataFolder(lookup.found->folder);
    if (!problem.empty()) {
        ReportStartFailure("Cannot use the game's data: " + problem);
        return false;
    }
    // A save cut short (the game killed, the power gone) is finished or undone first.
    for (const std::string& done : RecoverInterruptedSave("Data"))
        std::fprintf(stderr, "%s: %s\n", kProgram, done.c_str());
    return true;
}

// The controls for the help, each key named as this keyboard's layout prints
// it when a display can tell, else as on a US keyboard.
static std::string ControlsForHelp() {
    bool started = true;
    try {
        PlatformStart();
    } catch (const PlatformError&) {
        started = false;
    }
    std::string controls = ControlsHelp();
    if (started)
        PlatformStop();
    return controls;
}

// The player's settings file, reported line by line where it has faults.
static SettingsFile ReadPlayerSettings(const std::string& folder) {
    if (folder.empty())
        return SettingsFile();
    SettingsFile settings = ReadSettingsFile(SettingsFilePath(folder));
    for (const std::string& problem : settings.problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    return settings;
}

// The player's game controller mappings, when there are any.
static void AddPlayerControllerMappings(const std::string& folder) {
    constexpr size_t kMappingsLimit = 4 * 1024 * 1024; // many times SDL's own list
    if (folder.empty())
        return;
    const std::string path = ControllerMappingsPath(folder);
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return;
    std::string text;
    bool cutShort = false;
    std::string problem = ReadRegularFile(path, kMappingsLimit, text, &cutShort);
    if (problem.empty() && cutShort) {
        text.erase(text.find_last_of('\n') + 1); // no line cut in two
        std::fprintf(stderr,
                     "%s: %s: larger than 4 MiB; only the lines in its first 4 MiB are read\n",
                     kProgram, EscapeForMessage(path).c_str());
    }
    if (problem.empty()) {
        problem = AddControllerMappings(text);
        if (!problem.empty())
            problem = EscapeForMessage(path) + ": " + problem;
    }
    if (!problem.empty())
        std::fprintf(stderr, "%s: %s; the controllers keep SDL's own mappings\n", kProgram,
                     problem.c_str());
}

// The player's name in a shared town when --name gives none: the login name
// as far as it is letters, digits, '-', '_' and '.', else "player".
static std::string LoginName() {
    const char* user = std::getenv("USER");
    std::string name;
    for (const char* c = user ? user : ""; *c && name.size() < 24; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' || *c == '.')
            name += *c;
    return name.empty() ? "player" : name;
}

// "--display-mode-watcher=FD", the one internal argument: the program runs
// as the full-screen game's display-mode watcher instead.
static bool IsWatcherArgument(const char* argument, int& fd) {
    const std::string prefix = std::string(kDisplayModeWatcherArgument) + "=";
    const std::string text = argument;
    if (text.rfind(prefix, 0) != 0 || text.size() == prefix.size() ||
        text.size() > prefix.size() + 6)
        return false;
    fd = 0;
    for (char c : text.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return false;
        fd = fd * 10 + (c - '0');
    }
    return true;
}

int main(int argc, char** argv) {
    int watcherFd = -1;
    if (argc == 2 && IsWatcherArgument(argv[1], watcherFd))
        return RunDisplayModeWatcher(watcherFd);
    MarkStartupStep("main");
    QuietSoundLibraries(); // before any thread that reads the environment
    SetDisplayModeWatcherProgram("/proc/self/exe");

    IgnoreFileSizeSignal(); // a screenshot past the size limit is reported, not a kill
    IgnoreBrokenPipes();    // stderr into a pipe that closed is no reason to stop
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(),
                     UsageText(kProgram).c_str());
        return kExitUsage;
    }
    if (parsed.options.help) {
        std::fputs(HelpText(kProgram, TOLVARA_INSTALLED_DATA, ControlsForHelp()).c_str(), stdout);
        return kExitOk;
    }
    if (parsed.options.version) {
        std::printf("%s %s\n", kProgram, TOLVARA_VERSION);
        return kExitOk;
    }
    // The command line wins over the settings file.
    const std::string settingsFolder =
        SettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const std::optional<std::string> dataOnCommandLine = parsed.options.dataFolder;
    const SettingsFile settings = ReadPlayerSettings(settingsFolder);
    parsed = ParseCommandLine(arguments, settings.options);
    const CommandLine& options = parsed.options;
    MouseSensitivity = options.mouseSensitivity.value_or(1.0f);
    InvertMouse = options.invertMouse;

    if (options.fps)
        FramePacing.Fps = *options.fps;
    if (options.vsync)
        FramePacing.Vsync = *options.vsync;
    SoundVolume = options.volume.value_or(kMaxVolume);
    SoundMuted = options.mute;
    if (options.join) {
        JoinAddress address;
        std::string problem;
        if (!ReadJoinAddress(*options.join, address, problem)) {
            std::fprintf(stderr, "%s: bad address for --join: %s\n%s", kProgram, problem.c_str(),
                         UsageText(kProgram).c_str());
            return kExitUsage;
        }
        JoinSharedTown(address, options.name.value_or(LoginName()));
        SetClipboardHook([](const std::string& text) {
            return SDL_SetClipboardText(text.c_str()) == 0;
        });
    }

    if (!StartBesideData(DataFolderNamed(dataOnCommandLine, settings)))
        return kExitFailure;
    // The GL driver is loaded while SDL starts (and the setup dialog shows);
    // straight into the game, its pictures are decoded meanwhile too.
    StartLoadingGlDriver();
    if (options.play)
        StartPreparingStartupTextures();
    try {
        PlatformStart();
    } catch (const PlatformError& error) {
        StopPreparingStartupTextures();
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitFailure;
    }
    MarkStartupStep("video");
    AddPlayerControllerMappings(settingsFolder);
    const int exitCode = RunSetupDialog(options);
    StopPreparingStartupTextures(); // prepared for a game that never started (cancelled)
    PlatformStop();
    return exitCode;
}
