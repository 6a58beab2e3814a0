// tolvara-level: checks a pair of level files, draws them as a map, and
// finishes a save of the game's that was cut short.
//
//   tolvara-level check [DIR | --data DATA]        findings as FILE:ROW:COLUMN: text
//   tolvara-level map [DIR | --data DATA] OUT.png  both levels from above, with a legend
//   tolvara-level recover [DIR | --data DATA]      what the game's start does to a cut-short save
//   tolvara-level --list-data                      the files of the data set, "KIND NAME" a line
//
// DIR is the folder that holds Data/. Without it the Data folder is looked for
// the way the game looks for it (launch/DataFolder), and the folder read is
// named. The files are read with the game's own reader and walked with its
// own collision test (world/LevelCheck). Needs no display and no OpenGL
// context.
#include "launch/CommandLine.h"
#include "launch/DataFolder.h"
#include "platform/SaveJournal.h"
#include "launch/Settings.h"
#include "gfx/PngFile.h"
#include "platform/Files.h"
#include "tools/LevelMap.h"
#include "world/DataFiles.h"
#include "world/LevelCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The usage, with the places of the Data folder's search from the table the
// search reads.
static std::string Usage() {
    return "usage: tolvara-level check [DIR | --data DATA]\n"
           "       tolvara-level map [DIR | --data DATA] OUT.png\n"
           "       tolvara-level recover [DIR | --data DATA]\n"
           "       tolvara-level --list-data\n" +
           WrapWords("DIR is the folder that holds Data/Level.dat and Data/Level2.dat. Without it "
                     "the Data folder is looked for as the game looks for it, in this order: " +
                         DataSearchForHelp("the installed Data folder") +
                         "; the folder read is named first.",
                     "  ") +
           "  check  reports each finding as FILE:ROW:COLUMN: text; exits 0 when there is\n"
           "         none, 1 with findings, 2 when a file cannot be read. It writes nothing:\n"
           "         a save the game could not finish is only said on stderr.\n"
           "  map    draws both levels from above into OUT.png: one colour per letter, the\n"
           "         start, and the cells the player can never reach; exits 0 when written,\n"
           "         1 when OUT.png cannot be written, 2 when a file cannot be read.\n"
           "  recover  finishes or undoes a save the game could not finish, as the game's\n"
           "         next start would, and says what it did; exits 0 when done or nothing\n"
           "         was to do, 1 when something was left as it is.\n"
           "  --list-data  prints the files of the game's Data folder, a line each: its\n"
           "         kind (level or picture) and its name.\n";
}

// Findings of one kind in one file shown before the rest are only counted.
static constexpr int kShownPerKind = 10;

static const char* KindWords(FindingKind kind) {
    switch (kind) {
    case FindingKind::ShortLine:
        return "short lines";
    case FindingKind::LongLine:
        return "long lines";
    case FindingKind::LineCount:
        return "line counts";
    case FindingKind::MixedLineEnds:
        return "mixed line ends";
    case FindingKind::OtherFileLetter:
        return "letters of the other file";
    case FindingKind::UnknownCharacter:
        return "characters that mean nothing";
    case FindingKind::StartBlocked:
        return "blocked start";
    case FindingKind::Unreachable:
        return "unreachable regions";
    case FindingKind::TooLong:
        return "files too long";
    }
    return "findings";
}

// Prints the findings in file order, row by row.
static void PrintFindings(const std::string& path, std::vector<LevelFinding> findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const LevelFinding& a, const LevelFinding& b) {
                         return a.row != b.row ? a.row < b.row : a.column < b.column;
                     });
    std::map<FindingKind, int> seen;
    for (const LevelFinding& finding : findings) {
        if (++seen[finding.kind] > kShownPerKind)
            continue;
        std::printf("%s\n", FindingLine(path, finding).c_str());
    }
    for (const auto& [kind, count] : seen)
        if (count > kShownPerKind)
            std::printf("%s: ... and %d more %s\n", EscapeForMessage(path).c_str(),
                        count - kShownPerKind, KindWords(kind));
}

// The two level files of one Data folder, named as they are shown.
struct LevelPaths {
    std::string one, two;
};

static LevelPaths PathsIn(const std::string& dataFolder) {
    std::string prefix = dataFolder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    return {prefix + "Level.dat", prefix + "Level2.dat"};
}

// The level files under DIR, named as the user gave DIR.
static LevelPaths PathsUnder(const std::string& dir) {
    return PathsIn(dir.empty() || dir == "." ? "Data" : (fs::path(dir) / "Data").string());
}

// Where the level files are read: under DIR when one is given, else in the
// Data folder found by the game's own search, which is then named. False
// (after saying why) when the search finds none.
static bool FindLevels(const std::optional<std::string>& dir,
                       const std::optional<std::string>& dataOption, LevelPaths& paths) {
    if (dir) {
        paths = PathsUnder(*dir);
        return true;
    }
    // The game's own settings: the data setting counts here as it does there.
    SettingsFile settings;
    const std::string settingsFolder =
        SettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!settingsFolder.empty())
        settings = ReadSettingsFile(SettingsFilePath(settingsFolder));
    for (const std::string& problem : settings.problems)
        std::fprintf(stderr, "tolvara-level: %s\n", problem.c_str());
    const NamedDataFolder named = DataFolderNamed(dataOption, settings);
    const DataLookup lookup = LookForDataFolder(named.folder, named.origin);
    if (!lookup.found) {
        std::fprintf(stderr, "tolvara-level: %s\n", DataNotFoundMessage(lookup.places).c_str());
        return false;
    }
    if (!lookup.note.empty())
        std::fprintf(stderr, "tolvara-level: %s\n", lookup.note.c_str());
    std::printf("Data folder: %s (%s)\n", lookup.found->folder.c_str(),
                lookup.found->origin.c_str());
    // The working directory's Data is named as before, "Data/Level.dat".
    const bool here = lookup.found->origin == std::string("working directory");
    paths = here ? PathsUnder(".") : PathsIn(lookup.found->folder);
    return true;
}

// Everything the check and the map need from the two files; false (after
// saying why) when one cannot be read.
struct LevelsRead {
    LevelGridText one, two;
    Reachability reach;
    bool oneRead = false, twoRead = false;
};

static void ReadLevels(const LevelPaths& paths, LevelsRead& levels) {
    try {
        levels.one = CheckLevelFile(paths.one, LevelFileKind::One);
        levels.reach = FindReachableCells(paths.one);
        levels.oneRead = true;
    } catch (const LevelFileError& error) {
        std::fprintf(stderr, "tolvara-level: cannot read %s\n", error.what());
    }
    try {
        levels.two = CheckLevelFile(paths.two, LevelFileKind::Two);
        levels.twoRead = true;
    } catch (const LevelFileError& error) {
        std::fprintf(stderr, "tolvara-level: cannot read %s\n", error.what());
    }
}

static int Check(const LevelPaths& paths) {
    static LevelsRead levels; // large: kept off the stack
    ReadLevels(paths, levels);
    size_t count = 0;
    if (levels.oneRead) {
        std::vector<LevelFinding> findings = levels.one.findings;
        for (const LevelFinding& finding : ReachabilityFindings(levels.reach, levels.one))
            findings.push_back(finding);
        PrintFindings(paths.one, findings);
        count += findings.size();
    }
    if (levels.twoRead) {
        PrintFindings(paths.two, levels.two.findings);
        count += levels.two.findings.size();
    }
    if (!levels.oneRead || !levels.twoRead)
        return 2;
    if (count == 0) {
        std::printf("%s, %s: no findings\n", EscapeForMessage(paths.one).c_str(),
                    EscapeForMessage(paths.two).c_str());
        return 0;
    }
    std::printf("%zu finding%s\n", count, count == 1 ? "" : "s");
    return 1;
}

// Says on stderr what a recovery would do in the folder, and how to have it done.
static void ReportInterruptedSave(const std::string& folder, const std::string& command) {
    const std::vector<std::string> found = DescribeInterruptedSave(folder);
    for (const std::string& line : found)
        std::fprintf(stderr, "tolvara-level: %s\n", line.c_str());
    if (!found.empty())
        std::fprintf(stderr,
                     "tolvara-level: nothing was changed; the game does this at its next start "
                     "there, or run: %s\n",
                     EscapeForMessage(command).c_str());
}

static int Recover(const std::string& folder) {
    bool leftAlone = false;
    const std::vector<std::string> done = RecoverInterruptedSave(folder, &leftAlone);
    for (const std::string& line : done)
        std::printf("%s\n", line.c_str());
    if (done.empty())
        std::printf("%s: no save to finish, nothing left by one\n",
                    EscapeForMessage(folder).c_str());
    return leftAlone ? 1 : 0;
}

static int Map(const LevelPaths& paths, const std::string& out) {
    static LevelsRead levels;
    ReadLevels(paths, levels);
    if (!levels.oneRead || !levels.twoRead)
        return 2;
    const RgbImage image = DrawLevelMap(levels.one, levels.two, levels.reach);
    PngPixels pixels;
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.data = image.pixels.data();
    std::string reason;
    if (!WritePngFile(out, pixels, PngTarget::Replace, reason)) {
        std::fprintf(stderr, "tolvara-level: cannot write %s\n", reason.c_str());
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", EscapeForMessage(out).c_str(), image.width, image.height);
    return 0;
}

// The command line: the command, --data DATA and the other arguments in order.
struct ToolArguments {
    std::string command;
    std::optional<std::string> data;
    std::vector<std::string> rest;
    std::string error; // empty when the line makes sense
};

static ToolArguments ParseArguments(int argc, char** argv) {
    ToolArguments parsed;
    parsed.command = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--data") {
            if (i + 1 == argc) {
                parsed.error = "option '--data' needs a value (the Data folder)";
                return parsed;
            }
            parsed.data = argv[++i];
        } else if (argument.rfind("--data=", 0) == 0) {
            parsed.data = argument.substr(std::strlen("--data="));
        } else {
            parsed.rest.push_back(argument);
        }
    }
    return parsed;
}

int main(int argc, char** argv) {
    IgnoreFileSizeSignal(); // a write past the size limit is reported, not a kill
    const ToolArguments arguments = ParseArguments(argc, argv);
    const std::string& command = arguments.command;
    if (command == "--help" || command == "-h") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (command == "--list-data") {
        if (argc != 2) {
            std::fprintf(stderr, "tolvara-level: --list-data takes no arguments\n");
            std::fputs(Usage().c_str(), stderr);
            return 2;
        }
        for (const DataFile& file : kDataFiles)
            std::printf("%s %s\n", DataKindWord(file.kind), DataFileName(file));
        return 0;
    }
    // check takes an optional DIR, map an optional DIR and OUT.png.
    const size_t outputs = command == "map" ? 1 : 0;
    const size_t given = arguments.rest.size();
    const bool known = command == "check" || command == "map" || command == "recover";
    if (known && arguments.error.empty() && given >= outputs && given <= outputs + 1 &&
        !(arguments.data && given > outputs)) {
        std::optional<std::string> dir;
        if (given > outputs)
            dir = arguments.rest.front();
        LevelPaths paths;
        if (!FindLevels(dir, arguments.data, paths))
            return 2;
        const std::string folder = fs::path(paths.one).parent_path().string();
        if (command == "recover")
            return Recover(folder);
        // A save the game could not finish is said before the files are read, never touched.
        if (command == "check")
            ReportInterruptedSave(folder, "tolvara-level recover" +
                                              (dir              ? " " + *dir
                                               : arguments.data ? " --data " + *arguments.data
                                                                : std::string()));
        return command == "check" ? Check(paths) : Map(paths, arguments.rest.back());
    }
    if (command.empty())
        std::fprintf(stderr, "tolvara-level: say check, map or recover\n");
    else if (!known)
        std::fprintf(stderr, "tolvara-level: unknown command '%s'\n", command.c_str());
    else if (!arguments.error.empty())
        std::fprintf(stderr, "tolvara-level: %s\n", arguments.error.c_str());
    else if (arguments.data && given > outputs)
        std::fprintf(stderr, "tolvara-level: give DIR or --data, not both\n");
    else
        std::fprintf(stderr, "tolvara-level: too many or too few arguments for %s\n",
                     command.c_str());
    std::fputs(Usage().c_str(), stderr);
    return 2;
}
