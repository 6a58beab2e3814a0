// The settings file: good lines, bad lines (named by file and line and
// skipped), comments, the command line over it, where it is looked for, and
// files that cannot be read.
#include "launch/CommandLine.h"
#include "launch/Settings.h"
#include "offscreen/DataFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The chosen options in one line, so that a case compares all of them at once.
std::string Describe(const CommandLine& o) {
    // Words come out in the fixed order of these lines, each with a space after it, whatever order
    // the options were given in. An expected string must follow that order and keep the last
    // space; when nothing is chosen the result is the empty string.
    std::string text;
    text += o.play ? "play " : "";
    text += o.dataFolder ? "data=" + *o.dataFolder + " " : "";
    // Three states: unset adds nothing, true adds "fullscreen" and false adds "window". So the
    // case "fullscreen = false" with "" expected shows that the line leaves the option unset, and
    // does not ask for a window.
    text += o.fullScreen ? (*o.fullScreen ? "fullscreen " : "window ") : "";
    // The height is read on the strength of the width alone, so whoever sets one must set both.
    text +=
        o.width ? "size=" + std::to_string(*o.width) + "x" + std::to_string(*o.height) + " " : "";
    text += o.colorBits ? "bits=" + std::to_string(*o.colorBits) + " " : "";
    if (o.mouseSensitivity) {
        char sensitivity[32];
        // %g drops trailing zeros, so 3 gives "mouse=3 " and 2.5 gives "mouse=2.5 ";
        // std::to_string would write 3.000000 and the expected strings would no longer match.
        std::snprintf(sensitivity, sizeof sensitivity, "mouse=%g ", *o.mouseSensitivity);
        text += sensitivity;
    }
    text += o.invertMouse ? "inverted " : "";
    text += o.volume ? "volume=" + std::to_string(*o.volume) + " " : "";
    text += o.mute ? "mute " : "";
    text += o.help ? "help " : "";
    text += o.version ? "version " : "";
    return text;
}

TEST(Settings, EachLineSetsItsOptionOrIsNamedAndSkipped) {
    struct Case {
        std::string text;
        const char* options;
        // One entry for each bad line, in the order of the lines, holding just the start of the
        // message.
        std::vector<std::string> problems;
    } cases[] = {
        {"", "", {}},
        {"# nothing but a comment\n\n   \n\t# indented comment\n", "", {}},
        {"size = 800x600\n", "size=800x600 ", {}},
        {"size=1024x768\ndepth=32\n", "size=1024x768 bits=32 ", {}},
        {"  fullscreen   =   true  \r\n", "fullscreen ", {}},  // spaces and CR LF
        {"fullscreen = true\nwindow = true\n", "window ", {}}, // the last one counts
        {"fullscreen = false\n", "", {}},                      // false: as if not there
        {"play = true\ninvert-mouse = true\n", "play inverted ", {}},
        {"mouse-sensitivity = 2.5", "mouse=2.5 ", {}}, // no newline at the end
        {"data = /home/me/my levels/Data\n", "data=/home/me/my levels/Data ", {}},
        {"data = a=b\n", "data=a=b ", {}}, // the first '=' splits
        // A byte-order mark before the first line is no part of it; elsewhere it is.
        {"\xEF\xBB\xBFsize = 800x600\n", "size=800x600 ", {}},
        {"\xEF\xBB\xBF# comment\nplay = true\n", "play ", {}},
        {"size = 800x600\n\xEF\xBB\xBFplay = true\n",
         "size=800x600 ",
         {"tolvara.conf:2: unknown setting '"}},
        // Bad lines are named and skipped; the good ones around them still count.
        {"size = 800x600\nsize 1024x768\ndepth = 32\n",
         "size=800x600 bits=32 ",
         {"tolvara.conf:2: not 'name = value': 'size 1024x768'"}},
        {"\n# c\nspeed = 3\n", "", {"tolvara.conf:3: unknown setting 'speed'"}},
        {"--size = 800x600\n", "", {"tolvara.conf:1: unknown setting '--size'"}},
        {"= 3\n", "", {"tolvara.conf:1: unknown setting ''"}},
        {"Size = 800x600\n", "", {"tolvara.conf:1: unknown setting 'Size'"}},
        {"size = 801x600\n",
         "",
         {"tolvara.conf:1: bad size '801x600' for --size: use 640x480, 800x600 or 1024x768"}},
        {"depth =\n", "", {"tolvara.conf:1: bad depth '' for --depth: use 16 or 32"}},
        {"mouse-sensitivity = 20\n", "", {"tolvara.conf:1: bad sensitivity '20'"}},
        {"volume = 50\nmute = true\n", "volume=50 mute ", {}},
        {"volume = 150\nvolume = 40\n",
         "volume=40 ",
         {"tolvara.conf:1: bad volume '150' for --volume: use a whole number from 0 to 100"}},
        {"play = yes\n", "", {"tolvara.conf:1: 'play' takes true or false, not 'yes'"}},
        {"play = True\n", "", {"tolvara.conf:1: 'play' takes true or false, not 'True'"}},
        {"play =\n", "", {"tolvara.conf:1: 'play' takes true or false, not ''"}},
        {"help = true\nversion = true\n",
         "",
         {"tolvara.conf:1: 'help' is for the command line only",
          "tolvara.conf:2: 'version' is for the command line only"}},
        {"data =\n", "", {"tolvara.conf:1: --data needs a folder"}},
        // A comment only at the start of a line: '#' after a name is part of it.
        {"size = 800x600 # big\n", "", {"tolvara.conf:1: bad size '800x600 # big'"}},
        // Control characters are shown escaped, never sent to the terminal.
        {"\x1b[2J = 1\n", "", {"tolvara.conf:1: unknown setting '\\e[2J'"}},
        {std::string(5000, 'x'), "", {"tolvara.conf:1: not 'name = value': 'xxxx"}},
    };
    for (const Case& c : cases) {
        // The trace is cut to 80 characters so that a failure in the case of 5000 x's does not
        // flood the output.
        SCOPED_TRACE("text: " + c.text.substr(0, 80));
        // The first argument is the name that the messages carry before the line number, as in
        // "tolvara.conf:2:".
        SettingsFile settings = ParseSettings("tolvara.conf", c.text);
        EXPECT_EQ(Describe(settings.options), c.options);
        // This has to stop the test when the counts differ, because the loop below indexes both
        // lists by the same n.
        ASSERT_EQ(settings.problems.size(), c.problems.size());
        for (size_t n = 0; n < c.problems.size(); ++n) {
            // rfind with position 0 can match at the very start and nowhere else, so this is a
            // prefix test. It lets a case leave out the tail of a message, as "bad sensitivity
            // '20'" does, or the raw bytes of a byte-order mark.
            EXPECT_EQ(settings.problems[n].rfind(c.problems[n], 0), 0u) << settings.problems[n];
            EXPECT_LT(settings.problems[n].size(), 300u) << "a long line is cut in the message";
        }
    }
}

TEST(Settings, TheCommandLineWinsOverTheFile) {
    // Six options are set here, so a case shows both that its argument replaces one of them and
    // that the others stay as the file left them. The data folder is left out, so "--data /d"
    // shows an option that only the command line gives.
    const SettingsFile settings = ParseSettings(
        "tolvara.conf", "fullscreen = true\nsize = 800x600\ndepth = 32\nmouse-sensitivity = 3\n"
                        "invert-mouse = true\nplay = true\n");
    struct Case {
        // The empty list in the first case checks that the file's options come through unchanged
        // when no argument is given.
        std::vector<std::string> arguments;
        const char* options;
    } cases[] = {
        {{}, "play fullscreen size=800x600 bits=32 mouse=3 inverted "},
        {{"--window"}, "play window size=800x600 bits=32 mouse=3 inverted "},
        {{"--size", "1024x768", "--mouse-sensitivity=0.5"},
         "play fullscreen size=1024x768 bits=32 mouse=0.5 inverted "},
        {{"--depth", "16", "--data", "/d"},
         "play data=/d fullscreen size=800x600 bits=16 mouse=3 inverted "},
    };
    for (const Case& c : cases) {
        // The file's options go in as the starting values and the arguments are laid over them:
        // "--window" turns "fullscreen" into "window" and leaves the size at 800x600. As settings
        // is const, every case starts from the same values.
        ParsedCommandLine parsed = ParseCommandLine(c.arguments, settings.options);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(Describe(parsed.options), c.options) << c.arguments.size() << " arguments";
    }
}

// A Data folder that will not do is blamed on what named it: the command
// line's --data, else the settings file's line.
TEST(Settings, TheDataFolderIsNamedByTheCommandLineOrTheSettingsLine) {
    const SettingsFile settings =
        ParseSettings("/c/tolvara.conf", "# mine\nsize = 800x600\ndata = /old\ndata = /new\n");
    EXPECT_EQ(settings.dataLine, "/c/tolvara.conf:4");
    struct Case {
        std::optional<std::string> commandLine;
        // A reference, so the cases share the settings parsed above. The SettingsFile() in the
        // last case lives as long as the array because braces initialise the aggregate directly;
        // given a constructor, Case would be left with a dangling reference.
        const SettingsFile& settings;
        const char* folder; // "" for none
        const char* origin;
    } cases[] = {
        {std::nullopt, settings, "/new", "the setting data at /c/tolvara.conf:4"},
        {std::string("/given"), settings, "/given", "--data"},
        {std::nullopt, SettingsFile(), "", "--data"},
    };
    for (const Case& c : cases) {
        const NamedDataFolder named = DataFolderNamed(c.commandLine, c.settings);
        // With no folder named at all, value_or turns the empty optional into "", and the origin
        // is still "--data", as the last case expects.
        EXPECT_EQ(named.folder.value_or(""), c.folder);
        EXPECT_EQ(named.origin, c.origin);
    }
}

TEST(Settings, TheFileIsLookedForInTheXdgConfigFolder) {
    struct Case {
        // A null pointer stands for a variable that is not set. Unset, empty and relative values
        // all fall back to .config under home, and with no usable home either the result is "".
        const char* xdgConfigHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/home/me/.cfg", "/home/me", "/home/me/.cfg/tolvara"},
        {nullptr, "/home/me", "/home/me/.config/tolvara"},
        {"", "/home/me", "/home/me/.config/tolvara"},
        {"relative/cfg", "/home/me", "/home/me/.config/tolvara"}, // not absolute: ignored
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"/etc/xdg", nullptr, "/etc/xdg/tolvara"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFolder(c.xdgConfigHome, c.home), c.folder)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", "
            << (c.home ? c.home : "(unset)");
    EXPECT_EQ(SettingsFilePath("/c/tolvara"), "/c/tolvara/tolvara.conf");
    EXPECT_EQ(ControllerMappingsPath("/c/tolvara"), "/c/tolvara/gamecontrollerdb.txt");
}

TEST(Settings, AMissingFileIsNoFaultAndAnUnreadableOneIsNamed) {
    TempDir folder;
    const std::string path = folder.Path() + "/tolvara.conf";

    // This must run before anything is written at the path, since it checks that a missing file
    // gives default options and no problem.
    SettingsFile missing = ReadSettingsFile(path);
    EXPECT_TRUE(missing.problems.empty());
    EXPECT_EQ(Describe(missing.options), "");

    {
        // The inner block closes the stream, so the lines have reached the file before
        // ReadSettingsFile opens it.
        std::ofstream file(path);
        file << "# mine\nsize = 800x600\nbogus = 1\n";
    }
    SettingsFile good = ReadSettingsFile(path);
    EXPECT_EQ(Describe(good.options), "size=800x600 ");
    ASSERT_EQ(good.problems.size(), 1u);
    EXPECT_EQ(good.problems[0], path + ":3: unknown setting 'bogus'");

    // A FIFO would block a plain read for ever; a folder is no file.
    std::remove(path.c_str());
    // mkfifo fails if the name is taken, so the regular file is removed first. The mode lets the
    // owner read it, which keeps the refusal about the kind of file and not about permission.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    SettingsFile fifo = ReadSettingsFile(path);
    EXPECT_EQ(Describe(fifo.options), "");
    ASSERT_EQ(fifo.problems.size(), 1u);
    EXPECT_NE(fifo.problems[0].find("not a regular file"), std::string::npos) << fifo.problems[0];
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    SettingsFile directory = ReadSettingsFile(path);
    ASSERT_EQ(directory.problems.size(), 1u);
    // Only the path at the front is checked here; the wording of the reason is left open.
    EXPECT_EQ(directory.problems[0].rfind(path + ": ", 0), 0u) << directory.problems[0];
    rmdir(path.c_str());
}

TEST(Settings, ALongFileIsReadUpToTheLimitInWholeLines) {
    TempDir folder;
    const std::string path = folder.Path() + "/tolvara.conf";
    {
        std::ofstream file(path);
        // These are 11 bytes with the newline, the number that the count below starts from.
        file << "depth = 32\n";
        // Comments up to 5 bytes before the limit, then a line the limit cuts.
        size_t written = 11;
        while (written < kSettingsFileLimit - 5) {
            // The last comment is shortened so that the count ends exactly 5 bytes before the
            // limit. With 65536 bytes that is 655 lines of 100 and one of 20. A remainder of 1
            // would make length - 2 wrap round, so check this sum if the limit changes.
            const size_t length = std::min<size_t>(100, kSettingsFileLimit - 5 - written);
            // The '#', length - 2 dots and the newline make exactly length bytes.
            file << "#" << std::string(length - 2, '.') << "\n";
            written += length;
        }
        // Only "size " fits before the limit. If that piece were parsed it would add a size or a
        // second problem, and the checks below allow neither.
        file << "size = 800x600\n"; // crosses the limit: not read
        // These lines lie wholly past the limit; if any were read, "size=1024x768" would show in
        // the options.
        for (int i = 0; i < 1000; ++i)
            file << "size = 1024x768\n";
    }
    SettingsFile settings = ReadSettingsFile(path);
    EXPECT_EQ(Describe(settings.options), "bits=32 ");
    ASSERT_EQ(settings.problems.size(), 1u);
    // The message names the file without a line number, and it is the only one however many lines
    // are dropped.
    EXPECT_EQ(settings.problems[0], path + ": longer than 64 KiB; the lines past that are ignored");
}

} // namespace
