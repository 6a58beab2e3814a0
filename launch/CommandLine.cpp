// CommandLine: the program's options, parsed from one table that also writes
// the help text.
#include "launch/CommandLine.h"

#include "launch/DataFolder.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

// The window sizes and colour depths the setup dialog offers.
struct SizeChoice {
    const char* text;
    int width;
    int height;
};
static constexpr SizeChoice kSizeChoices[] = {
    {"640x480", 640, 480}, {"800x600", 800, 600}, {"1024x768", 1024, 768}};

// An option's value is compared with text as a whole, so "016" or "16 " is refused although it
// would read as 16.
struct DepthChoice {
    const char* text;
    int bits;
};
static constexpr DepthChoice kDepthChoices[] = {{"16", 16}, {"32", 32}};

// True when all of text is one decimal number, read into number.
static bool ReadWholeFloat(const std::string& text, float& number) {
    // One past the last character. Both ways of reading below report where they stopped, and only
    // a stop exactly here means nothing was left over: "1.5x" stops at the x and is refused.
    const char* end = text.data() + text.size();
#ifdef TOLVARA_WEB_BUILD
    // The browser build's C++ library reads only whole numbers with from_chars; strtof reads
    // what it reads once the forms it adds (leading blanks or '+', hexadecimal) are refused.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || text[0] == '+' ||
        text.find_first_of("xX") != std::string::npos)
        return false;
    // The empty text had to be refused above: strtof reads nothing from it and stops where it
    // began, which is also the end. A number too large comes back as infinity here, not as a
    // failure, so the caller has to test for a finite one.
    char* stop = nullptr;
    number = std::strtof(text.c_str(), &stop);
    return stop == end;
#else
    // from_chars skips no blanks, takes no leading '+' and ignores the locale, so the decimal
    // point is a dot everywhere. It does accept "inf" and "nan", which the caller must turn away.
    auto [stop, problem] = std::from_chars(text.data(), end, number);
    return !text.empty() && problem == std::errc() && stop == end;
#endif
}

// The mouse sensitivities the game takes.
static constexpr float kLowestSensitivity = 0.1f;
// Both limits are themselves allowed: "0.1" is read to the same float as the lower one, so it
// passes the comparison.
static constexpr float kHighestSensitivity = 10.0f;

// Stores an option's value in the command line; returns what is wrong with
// the value, or an empty text when it is good.
using ApplyOption = std::string (*)(CommandLine& options, const std::string& value);

// One row of the option table. The parser, the settings and the help text all work from it, so a
// new row is enough to add an option to all three.
struct OptionRule {
    const char* name;      // "--size"
    const char* shortName; // "-h", or nullptr
    // Also decides the parsing: when it is set, ParseCommandLine takes the rest of the argument or
    // the next argument as the value; when it is nullptr, a value given with '=' is an error.
    const char* valueName; // shown in the help; nullptr when the option takes no value
    const char* help;
    ApplyOption apply;
};

// A whole number of digits only, at most most.
static bool ReadWholeNumber(const std::string& value, int most, int& number) {
    // At most four characters are read, so the sum stays below 10000 and cannot overflow; it also
    // means that "0100" is 100 but "00100" is refused. After a failure number may hold part of the
    // value, so callers read into a local and store it only on success.
    number = 0;
    if (value.empty() || value.size() > 4)
        return false;
    for (char c : value) {
        if (c < '0' || c > '9')
            return false;
        // "144" goes 1, 14, 144.
        number = number * 10 + (c - '0');
    }
    return number <= most;
}

// The rows stand in the order the help lists them. Each function captures nothing, as ApplyOption
// is a plain function pointer, and checks its value before storing it, so a refused value leaves
// the options as they were.
static const OptionRule kOptions[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](CommandLine& options, const std::string&) {
         options.help = true;
         return std::string();
     }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](CommandLine& options, const std::string&) {
         options.version = true;
         return std::string();
     }},
    {"--data", nullptr, "DIR", "read the data from DIR, a folder called Data",
     [](CommandLine& options, const std::string& value) {
         // An empty value can arrive as "--data=" or as an empty argument.
         if (value.empty())
             return std::string("--data needs a folder");
         options.dataFolder = value;
         return std::string();
     }},
    {"--fullscreen", nullptr, nullptr, "preselect full screen",
     [](CommandLine& options, const std::string&) {
         options.fullScreen = true;
         return std::string();
     }},
    {"--window", nullptr, nullptr, "preselect a window (the default)",
     [](CommandLine& options, const std::string&) {
         // Undoes a --fullscreen given earlier or already set in the starting options: of the two,
         // the later one wins.
         options.fullScreen = false;
         return std::string();
     }},
    {"--size", nullptr, "WxH", "preselect 640x480 (the default), 800x600 or 1024x768",
     [](CommandLine& options, const std::string& value) {
         for (const SizeChoice& choice : kSizeChoices) {
             if (value == choice.text) {
                 options.width = choice.width;
                 options.height = choice.height;
                 return std::string();
             }
         }
         return "bad size '" + value + "' for --size: use 640x480, 800x600 or 1024x768";
     }},
    {"--depth", nullptr, "BITS", "preselect 16 (the default) or 32-bit colour",
     [](CommandLine& options, const std::string& value) {
         for (const DepthChoice& choice : kDepthChoices) {
             if (value == choice.text) {
                 options.colorBits = choice.bits;
                 return std::string();
             }
         }
         return "bad depth '" + value + "' for --depth: use 16 or 32";
     }},
    {"--play", nullptr, nullptr, "skip the dialog and start the game with these choices",
     [](CommandLine& options, const std::string&) {
         options.play = true;
         return std::string();
     }},
    {"--mouse-sensitivity", nullptr, "F", "mouse look F times as fast (0.1 to 10, default 1)",
     [](CommandLine& options, const std::string& value) {
         // The finite test is needed besides the range: NaN is neither below the lowest nor above
         // the highest, so the two comparisons alone would let it through.
         float number = 0;
         if (!ReadWholeFloat(value, number) || !std::isfinite(number) ||
             number < kLowestSensitivity || number > kHighestSensitivity)
             return "bad sensitivity '" + value +
                    "' for --mouse-sensitivity: use a number from 0.1 to 10";
         options.mouseSensitivity = number;
         return std::string();
     }},
    {"--invert-mouse", nullptr, nullptr, "moving the mouse up looks down",
     [](CommandLine& options, const std::string&) {
         options.invertMouse = true;
         return std::string();
     }},
    {"--fps", nullptr, "N", "frames a second at most (default: display; 0: no cap)",
     [](CommandLine& options, const std::string& value) {
         // ReadWholeNumber reads four digits at most, so a limit above 9999 could not be reached.
         constexpr int kMaxFps = 1000;
         int fps = 0;
         if (!ReadWholeNumber(value, kMaxFps, fps))
             return "bad rate '" + value + "' for --fps: use a whole number from 0 (no cap) to " +
                    std::to_string(kMaxFps);
         options.fps = fps;
         return std::string();
     }},
    {"--no-vsync", nullptr, nullptr, "do not make the buffer swap wait for the display",
     [](CommandLine& options, const std::string&) {
         options.vsync = false;
         return std::string();
     }},
    {"--volume", nullptr, "N", "the sound's volume, 0 (silent) to 100 (the default)",
     [](CommandLine& options, const std::string& value) {
         int volume = 0;
         if (!ReadWholeNumber(value, kMaxVolume, volume))
             return "bad volume '" + value + "' for --volume: use a whole number from 0 to " +
                    std::to_string(kMaxVolume);
         options.volume = volume;
         return std::string();
     }},
    {"--mute", nullptr, nullptr, "start with the sound off (M turns it on)",
     [](CommandLine& options, const std::string&) {
         // Kept apart from the volume, which stays as chosen while the sound is off.
         options.mute = true;
         return std::string();
     }},
    {"--join", nullptr, "ADDRESS",
"play the shared town of an invite address (ws://...)",
     [](CommandLine& options, const std::string& value) {
         if (value.empty())
             return std::string("--join needs an invite address");
         options.join = value;
         return std::string();
     }},
    {"--name", nullptr, "NAME", "your name in a shared town (default: your login name)",
     [](CommandLine& options, const std::string& value) {
         // The empty test comes first because front() and back() need at least one character. The
         // length counts bytes, and the cast keeps a byte above 127 from reaching isalnum as a
         // negative number, which it must not be given.
         if (value.empty() || value.size() > 24 ||
             !std::all_of(value.begin(), value.end(), [](char c) {
                 return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' ||
                        c == '_' || c == '.';
             }) ||
             value.front() == ' ' || value.back() == ' ')
             return "bad name '" + value +
                    "' for --name: use up to 24 letters, digits, spaces, '-', '_' or '.'";
         options.name = value;
         return std::string();
     }},
};

// Matches the whole name, dashes included; abbreviations are not found. The result points into the
// static table, so it stays valid; nullptr means no such option.
static const OptionRule* FindOption(const std::string& name) {
    for (const OptionRule& rule : kOptions)
        if (name == rule.name || (rule.shortName != nullptr && name == rule.shortName))
            return &rule;
    return nullptr;
}

// Begins with the values in start and lets each argument overwrite them, so the last of a repeated
// option wins. It stops at the first error, with the options before it already applied: look at
// error before using options.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const CommandLine& start) {
    ParsedCommandLine parsed;
    parsed.options = start;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // The game takes no file names, so nothing may follow.
            if (i + 1 < arguments.size())
                parsed.error = "unexpected argument '" + arguments[i + 1] + "'";
            break;
        }
        // A lone "-" and an empty argument end here too; the size test comes first so that the
        // first character exists.
        if (argument.size() < 2 || argument[0] != '-') {
            parsed.error = "unexpected argument '" + argument + "'";
            break;
        }
        // "--name=value" carries its value; "--name value" takes the next argument.
        size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        // For "--size=800x600" equals is 6: the name is "--size" and the value starts at 7.
        // Without '=' equals is npos and substr takes the whole argument. Short names are not
        // split, so "-h=x" is looked up as it stands and not found.
        std::string name = argument.substr(0, equals);
        const OptionRule* rule = FindOption(name);
        if (rule == nullptr) {
            parsed.error = "unknown option '" + name + "'";
            break;
        }
        std::string value;
        if (rule->valueName == nullptr) {
            if (equals != std::string::npos) {
                parsed.error = "option '" + name + "' takes no value";
                break;
            }
        } else if (equals != std::string::npos) {
            // Only the first '=' divides, so a value may hold more of them, as an address can.
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like: after --data, "--play" is a
            // folder name. Advancing i keeps the loop from reading it again as an option.
            value = arguments[++i];
        } else {
            parsed.error = "option '" + name + "' needs a value (" + rule->valueName + ")";
            break;
        }
        parsed.error = rule->apply(parsed.options, value);
        if (!parsed.error.empty())
            break;
    }
    return parsed;
}

// Runs one setting through the command line's table, so both accept the same values. The name
// comes without dashes; short names do not work, as "h" is looked up as "--h". Returns the error,
// or an empty text when all went well.
std::string ApplySetting(CommandLine& options, const std::string& name, const std::string& value) {
    const OptionRule* rule = FindOption("--" + name);
    if (name.empty() || name[0] == '-' || rule == nullptr)
        return "unknown setting '" + name + "'";
    if (name == "help" || name == "version")
        return "'" + name + "' is for the command line only";
    if (rule->valueName != nullptr)
        return rule->apply(options, value);
    if (value == "true")
        return rule->apply(options, value);
    // Runs no rule, so the option keeps the value it has: false does not take back an earlier
    // true.
    if (value == "false")
        return std::string();
    return "'" + name + "' takes true or false, not '" + value + "'";
}

std::string UsageText(const std::string& program) {
    return "Usage: " + program + " [OPTION]...\nTry '" + program +
           " --help' for more information.\n";
}

// Fills each line with as many words as fit in 76 columns, indent included, and ends each with a
// newline; an empty paragraph gives an empty text. The indent must not be longer than 76, or the
// unsigned subtraction wraps round.
std::string WrapWords(const std::string& paragraph, const std::string& indent) {
    const size_t kColumns = 76 - indent.size();
    std::string text, line;
    size_t start = 0;
    while (start < paragraph.size()) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string::npos)
            end = paragraph.size();
        const std::string word = paragraph.substr(start, end - start);
        // The 1 is the blank between them: without an indent, a line of 70 takes a word of 5 (76)
        // but not one of 6 (77). A word too long for any line is not cut; it gets a line of its
        // own.
        if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
            text += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return line.empty() ? text : text + indent + line + "\n";
}

std::string HelpText(const std::string& program, const std::string& installedDataFolder,
                     const std::string& controls) {
    std::string text = "Usage: " + program + " [OPTION]...\n";
    text += "A first-person walk through a small textured town. Without options the\n";
    text += "setup dialog opens; the options preselect its choices.\n\nOptions:\n";
    for (const OptionRule& rule : kOptions) {
        // "  -h, " and the blanks are both six wide, so the long names line up.
        std::string left = rule.shortName != nullptr ? std::string("  ") + rule.shortName + ", "
                                                     : std::string("      ");
        left += rule.name;
        if (rule.valueName != nullptr)
            left += std::string(" ") + rule.valueName;
        // Pads to column 24, but leaves two blanks at least: "--help" grows from 12 to 24, while
        // "--mouse-sensitivity F", already 27 wide with its margin, goes to 29 and its help starts
        // further right.
        left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
        text += left + rule.help + "\n";
    }
    text +=
        "\n" +
        WrapWords("The data folder is the first of these that holds Level.dat, in this order: " +
                  DataSearchForHelp(installedDataFolder) + ".") +
        "\n";
    text += "Settings are read from $XDG_CONFIG_HOME/tolvara/tolvara.conf, by default\n";
    text += "~/.config/tolvara/tolvara.conf: lines 'name = value' with the long option\n";
    text += "names, as 'size = 800x600' or 'play = true'; the command line wins.\n";
    text += "gamecontrollerdb.txt in the same folder adds game controller mappings.\n\n";
    // Without a text of the controls from the caller, a short general one stands in.
    if (controls.empty())
        text += "In the game the mouse looks around, W A S D or the arrow keys walk and\n"
                "Escape leaves; a game controller plays too.\n\n";
    else
        text += controls + "\n";
    text += "Exit status: 0 when the game ends normally, 1 when it cannot start or stops\n";
    text += "on an error, 2 for a bad command line.\n";
    return text;
}
