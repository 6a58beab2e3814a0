// The command line: what each list of arguments asks for, and the first
// thing wrong with a bad one; the help names every option.
#include "launch/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The parsed options in one line, so that a case compares all of them at once.
static std::string Describe(const CommandLine& o) {
    auto number = [](const std::optional<int>& value) {
        // A dash stands for an option that was not given, so that a given 0 still shows as 0.
        return value ? std::to_string(*value) : std::string("-");
    };
    std::string text;
    // The order of the pieces is fixed here and not by the arguments, so the expected strings
    // follow this order whatever order a case uses.
    text += o.help ? "help " : "";
    text += o.version ? "version " : "";
    text += o.play ? "play " : "";
    text += o.dataFolder ? "data=" + *o.dataFolder + " " : "";
    // The option has three states: not given, which adds nothing, given as full screen, and given
    // as window.
    text += o.fullScreen ? (*o.fullScreen ? "fullscreen " : "window ") : "";
    // Size and depth are printed even when absent, which is why an empty command line reads
    // "size=-x- bits=-". Pieces before this one end in a space and pieces after it begin with one,
    // so the line has no stray blanks at its ends.
    text += "size=" + number(o.width) + "x" + number(o.height) + " bits=" + number(o.colorBits);
    if (o.mouseSensitivity) {
        char sensitivity[32];
        // %g drops trailing zeros, so "1e0" and "10" come out as 1 and 10. It also keeps six
        // significant digits at most, so a finer difference between two values would not show.
        std::snprintf(sensitivity, sizeof sensitivity, " mouse=%g", *o.mouseSensitivity);
        text += sensitivity;
    }
    text += o.invertMouse ? " inverted" : "";
    // The test is whether a value is present, not whether it is nonzero: "--fps 0" has to appear
    // as fps=0.
    text += o.fps ? " fps=" + number(o.fps) : "";
    text += o.vsync ? (*o.vsync ? " vsync" : " no-vsync") : "";
    text += o.volume ? " volume=" + number(o.volume) : "";
    text += o.mute ? " mute" : "";
    text += o.join ? " join=" + *o.join : "";
    text += o.name ? " name=" + *o.name : "";
    return text;
}

// Pins both spellings of a value, "--size 640x480" and "--size=640x480", and the rule that the
// last of several settings wins: "--fps 144 --no-vsync --fps 60" leaves fps=60 with the vsync
// choice untouched. Since Describe prints the options it knows on one line, a case also fails when
// an argument sets one of them that it should leave alone.
TEST(CommandLine, GoodArgumentsGiveTheirOptions) {
    struct Case {
        // The program's own name is not part of the list; the first element is already an
        // argument.
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{}, "size=-x- bits=-"},
        {{"--help"}, "help size=-x- bits=-"},
        {{"-h"}, "help size=-x- bits=-"},
        {{"--version"}, "version size=-x- bits=-"},
        {{"--play"}, "play size=-x- bits=-"},
        {{"--fullscreen"}, "fullscreen size=-x- bits=-"},
        {{"--window"}, "window size=-x- bits=-"},
        {{"--fullscreen", "--window"}, "window size=-x- bits=-"}, // the last one counts
        {{"--window", "--fullscreen"}, "fullscreen size=-x- bits=-"},
        {{"--size", "640x480"}, "size=640x480 bits=-"},
        {{"--size", "800x600"}, "size=800x600 bits=-"},
        {{"--size=1024x768"}, "size=1024x768 bits=-"},
        {{"--size", "800x600", "--size", "640x480"}, "size=640x480 bits=-"},
        {{"--depth", "16"}, "size=-x- bits=16"},
        {{"--depth=32"}, "size=-x- bits=32"},
        {{"--data", "/opt/tolvara/Data"}, "data=/opt/tolvara/Data size=-x- bits=-"},
        {{"--data=../Data"}, "data=../Data size=-x- bits=-"},
        {{"--data", "with=equals"}, "data=with=equals size=-x- bits=-"},
        {{"--data", "--play"}, "data=--play size=-x- bits=-"}, // a value is the next argument
        {{"--play", "--fullscreen", "--size", "800x600", "--depth", "32"},
         "play fullscreen size=800x600 bits=32"},
        {{"--play", "--"}, "play size=-x- bits=-"},
        {{"--mouse-sensitivity", "2.5"}, "size=-x- bits=- mouse=2.5"},
        {{"--mouse-sensitivity=0.1"}, "size=-x- bits=- mouse=0.1"},
        {{"--mouse-sensitivity", "10"}, "size=-x- bits=- mouse=10"},
        {{"--mouse-sensitivity", "1e0"}, "size=-x- bits=- mouse=1"},
        {{"--invert-mouse"}, "size=-x- bits=- inverted"},
        {{"--invert-mouse", "--mouse-sensitivity", "3", "--mouse-sensitivity", "0.5"},
         "size=-x- bits=- mouse=0.5 inverted"},
        {{"--fps", "0"}, "size=-x- bits=- fps=0"}, // no cap
        {{"--fps=30"}, "size=-x- bits=- fps=30"},
        {{"--fps", "1000"}, "size=-x- bits=- fps=1000"},
        {{"--no-vsync"}, "size=-x- bits=- no-vsync"},
        {{"--fps", "144", "--no-vsync", "--fps", "60"}, "size=-x- bits=- fps=60 no-vsync"},
        {{"--join", "ws://h:1/#town=t&key=k"}, "size=-x- bits=- join=ws://h:1/#town=t&key=k"},
        {{"--join=ws://h:1/#town=t&key=k", "--name", "Ada B."},
         "size=-x- bits=- join=ws://h:1/#town=t&key=k name=Ada B."},
        {{"--volume", "0"}, "size=-x- bits=- volume=0"},
        {{"--volume=100", "--mute"}, "size=-x- bits=- volume=100 mute"},
        {{"--volume", "50", "--volume", "7"}, "size=-x- bits=- volume=7"},
    };
    for (const Case& c : cases) {
        ParsedCommandLine parsed = ParseCommandLine(c.arguments);
        // The arguments are joined for the failure message alone.
        std::string arguments;
        for (const std::string& argument : c.arguments)
            arguments += argument + " ";
        // A good command line leaves the error empty. Both checks are EXPECTs, so a refused case
        // still shows which options had been taken, and the cases after it still run.
        EXPECT_EQ(parsed.error, "") << arguments;
        EXPECT_EQ(Describe(parsed.options), c.expected) << arguments;
    }
}

// Each case gives the beginning of the expected message. One case for each kind of bad value
// spells out the advice on what to use instead, and its neighbours stop after the quoted value, so
// a change to the advice touches few lines. The limits are tried just outside their range: 1001
// for the rate, 101 for the volume, 0.09 and 10.01 for the sensitivity.
TEST(CommandLine, BadArgumentsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-"}, "unexpected argument '-'"},
        {{"level.dat"}, "unexpected argument 'level.dat'"},
        {{""}, "unexpected argument ''"},
        {{"--play", "--", "x"}, "unexpected argument 'x'"},
        {{"--HELP"}, "unknown option '--HELP'"},
        {{"--size"}, "option '--size' needs a value (WxH)"},
        {{"--depth"}, "option '--depth' needs a value (BITS)"},
        {{"--data"}, "option '--data' needs a value (DIR)"},
        {{"--data="}, "--data needs a folder"},
        {{"--data", ""}, "--data needs a folder"},
        {{"--size", "1280x1024"},
         "bad size '1280x1024' for --size: use 640x480, 800x600 or 1024x768"},
        {{"--size", "800X600"}, "bad size '800X600'"},
        {{"--size", "800x600x32"}, "bad size '800x600x32'"},
        {{"--size="}, "bad size ''"},
        {{"--depth", "24"}, "bad depth '24' for --depth: use 16 or 32"},
        {{"--depth", "016"}, "bad depth '016'"},
        {{"--depth", "32bit"}, "bad depth '32bit'"},
        {{"--play=yes"}, "option '--play' takes no value"},
        {{"--fps"}, "option '--fps' needs a value (N)"},
        {{"--fps", "1001"},
         "bad rate '1001' for --fps: use a whole number from 0 (no cap) to 1000"},
        {{"--fps", "-1"}, "bad rate '-1'"},
        {{"--fps", "60.5"}, "bad rate '60.5'"},
        {{"--fps", "99999999999"}, "bad rate '99999999999'"},
        {{"--fps="}, "bad rate ''"},
        {{"--volume", "101"}, "bad volume '101' for --volume: use a whole number from 0 to 100"},
        {{"--volume", "-5"}, "bad volume '-5'"},
        {{"--volume", "loud"}, "bad volume 'loud'"},
        {{"--volume="}, "bad volume ''"},
        {{"--join="}, "--join needs an invite address"},
        {{"--name", "<b>"}, "bad name '<b>' for --name"},
        {{"--name", " Ada"}, "bad name ' Ada'"},
        {{"--name", std::string(25, 'a')}, "bad name"},
        {{"--mute=yes"}, "option '--mute' takes no value"},
        {{"--no-vsync=1"}, "option '--no-vsync' takes no value"},
        {{"--help=1"}, "option '--help' takes no value"},
        // The first fault is the one reported, also after a good --help.
        {{"--help", "--size", "1x1"}, "bad size '1x1'"},
        {{"--depth", "8", "--bogus"}, "bad depth '8'"},
        {{"--mouse-sensitivity"}, "option '--mouse-sensitivity' needs a value (F)"},
        {{"--mouse-sensitivity", "0.09"},
         "bad sensitivity '0.09' for --mouse-sensitivity: use a number from 0.1 to 10"},
        {{"--mouse-sensitivity", "10.01"}, "bad sensitivity '10.01'"},
        {{"--mouse-sensitivity", "-1"}, "bad sensitivity '-1'"},
        {{"--mouse-sensitivity", "fast"}, "bad sensitivity 'fast'"},
        {{"--mouse-sensitivity", "2x"}, "bad sensitivity '2x'"},
        {{"--mouse-sensitivity", "nan"}, "bad sensitivity 'nan'"},
        {{"--mouse-sensitivity", "inf"}, "bad sensitivity 'inf'"},
        {{"--mouse-sensitivity", "1,5"}, "bad sensitivity '1,5'"},
        {{"--mouse-sensitivity="}, "bad sensitivity ''"},
        {{"--invert-mouse=yes"}, "option '--invert-mouse' takes no value"},
    };
    for (const Case& c : cases) {
        ParsedCommandLine parsed = ParseCommandLine(c.arguments);
        std::string arguments;
        // Brackets keep an empty argument visible: a lone empty string prints as [] where plain
        // joining would show nothing.
        for (const std::string& argument : c.arguments)
            arguments += "[" + argument + "] ";
        // With a start position of 0, rfind can match at the very beginning or not at all, which
        // makes this a prefix test. An empty error fails too, because no expected text here is
        // empty; a bad command line that is accepted is therefore caught.
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u)
            << arguments << "gave \"" << parsed.error << "\"";
    }
}

// The two arguments must turn up in the text: the program name in the usage line and the folder
// among the words looked for below. A new option needs its own entry in that list, since the list
// is written by hand and not taken from the parser.
TEST(CommandLine, HelpNamesEveryOptionTheInstalledDataAndTheExitStatuses) {
    std::string help = HelpText("tolvara", "/usr/share/tolvara/Data");
    // The usage line has to be the very first thing printed, not merely somewhere in the text.
    EXPECT_EQ(help.rfind("Usage: tolvara [OPTION]...\n", 0), 0u);
    for (const char* word : {"--help", "--version", "--data DIR", "--fullscreen", "--window",
                             "--size WxH", "--depth BITS", "--play", "--mouse-sensitivity F",
                             "--invert-mouse", "--fps N", "--no-vsync", "tolvara/tolvara.conf",
                             "TOLVARA_DATA", "/usr/share/tolvara/Data", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Every line fits a terminal of 80 columns.
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        // The difference is the line's length without its newline, counted in bytes. At most 79
        // leaves the last of the 80 columns free.
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        // Steps over the newline to the first character of the next line; after the final newline
        // this equals the size and ends the loop.
        start = end + 1;
    }
    // The short text is compared whole, unlike the help, so any change of wording has to be made
    // here as well.
    EXPECT_EQ(UsageText("tolvara"),
              "Usage: tolvara [OPTION]...\nTry 'tolvara --help' for more information.\n");
}
