// Tolvara: the program entry. Reads the command line, finds the Data folder
// and starts beside it, opens the display, then shows the setup dialog (or,
// with --play, starts the game at once) and runs until the game is over.
// Started with the internal argument --display-mode-watcher=FD, it is the
// full-screen game's display-mode watcher instead (platform/DisplayModeWatcher).
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/Setup.h"
#include "game/FramePacing.h"
#include "platform/DisplayModeWatcher.h"
#include "platform/Platform.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Where `cmake --install` puts the Data folder, as an absolute path and
// relative to the installed executable's folder; set by the build.
#ifndef TOLVARA_INSTALLED_DATA
#define TOLVARA_INSTALLED_DATA ""
#endif
#ifndef TOLVARA_INSTALLED_DATA_FROM_BIN
#define TOLVARA_INSTALLED_DATA_FROM_BIN ""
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
static bool StartBesideData(const CommandLine& options) {
    DataSearch search;
    search.option = options.dataFolder;
    if (const char* environment = std::getenv("TOLVARA_DATA"))
        search.environment = environment;
    std::error_code error;
    search.workingFolder = std::filesystem::current_path(error).string();
    search.executableFolder = ExecutableFolder();
    search.installedFromExecutable = TOLVARA_INSTALLED_DATA_FROM_BIN;
    search.installedFolder = TOLVARA_INSTALLED_DATA;

    std::vector<DataPlace> places = ListDataPlaces(search);
    std::optional<DataPlace> found = FindDataFolder(places);
    if (!found) {
        ReportStartFailure(DataNotFoundMessage(places));
        return false;
    }
    std::string problem = EnterDataFolder(found->folder);
    if (!problem.empty()) {
        ReportStartFailure("Cannot use the game's data: " + problem);
        return false;
    }
    return true;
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
    SetDisplayModeWatcherProgram("/proc/self/exe");

    ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(),
                     UsageText(kProgram).c_str());
        return kExitUsage;
    }
    const CommandLine& options = parsed.options;
    if (options.help) {
        std::fputs(HelpText(kProgram, TOLVARA_INSTALLED_DATA).c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("%s %s\n", kProgram, TOLVARA_VERSION);
        return kExitOk;
    }

    if (options.fps)
        FramePacing.Fps = *options.fps;
    if (options.vsync)
        FramePacing.Vsync = *options.vsync;

    if (!StartBesideData(options))
        return kExitFailure;
    try {
        PlatformStart();
    } catch (const PlatformError& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitFailure;
    }
    TForm1* Form1 = new TForm1();
    Form1->Preselect(options);
    if (options.play) {
        Form1->Button1Click(); // as if Aceptar were clicked at once
    } else {
        Form1->show();
        Fl::run();
    }
    int exitCode = Form1->ExitCode;
    delete Form1;
    PlatformStop();
    return exitCode;
}
