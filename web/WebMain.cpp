// WebMain: the browser build's entry (the game itself starts from the page,
// web/WebGame). main() reads the preloaded Data folder with the game's own
// readers (levels, level checks, the viewer's start, every picture through
// the page's JPEG decoder, its texture levels kept for the game's first
// start) and reports to the page's console; the page asks
// TolvaraReport() for the same as JSON and TolvaraCheckOptions() to judge its
// query parameters by the desktop command line's rules. Owns the report.
#include "gfx/Materials.h"
#include "launch/CommandLine.h"
#include "platform/StartupSteps.h"
#include "world/Grid.h"
#include "world/LevelCheck.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where emcc's --preload-file puts the Data folder in the page's file system.
const std::string kDataFolder = "/Data";

// How the start-up pictures' paths begin: relative to the current folder,
// "/" while main() runs, so that they are the files in kDataFolder.
const std::string kDataPrefix = "Data/";

// A text as a JSON string, quotes included.
std::string JsonText(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

// The report main() makes, as JSON for the page.
std::string gReport = "{\"ready\":false}";

std::string MakeReport() {
    std::ostringstream json;
    std::vector<std::string> problems;
    json << "{\"ready\":true";
    try {
        ClearItemLists();
        ReadLevelOne(kDataFolder + "/Level.dat");
        ReadLevelTwo(kDataFolder + "/Level2.dat");
        std::printf("tolvara: Level.dat: %d walls, %d invisible blocks, %d floor tiles\n",
                    WallCount, BlockCount, FloorCount);
        std::printf("tolvara: Level2.dat: %d slabs, %d rails, %d towers\n", SlabCount, RailCount,
                    TowerCount);
        json << ",\"walls\":" << WallCount << ",\"blocks\":" << BlockCount
             << ",\"floors\":" << FloorCount << ",\"slabs\":" << SlabCount
             << ",\"rails\":" << RailCount << ",\"towers\":" << TowerCount;

        ResetViewer();
        PlaceViewer(kStartColumn, kStartRow);
        const bool startOpen = !HitsObstacle(kHereNotAStep);
        std::printf("tolvara: start cell %d,%d at x %.1f z %.1f, %s\n", kStartColumn, kStartRow,
                    -PosX, -PosZ, startOpen ? "open" : "blocked");
        json << ",\"start\":{\"column\":" << kStartColumn << ",\"row\":" << kStartRow
             << ",\"x\":" << -PosX << ",\"z\":" << -PosZ
             << ",\"open\":" << (startOpen ? "true" : "false") << "}";

        // The checks tolvara-level makes; they read level one again into the lists.
        const LevelGridText levelOne =
            CheckLevelFile(kDataFolder + "/Level.dat", LevelFileKind::One);
        const LevelGridText levelTwo =
            CheckLevelFile(kDataFolder + "/Level2.dat", LevelFileKind::Two);
        const size_t findings =
            levelOne.findings.size() + levelTwo.findings.size() +
            ReachabilityFindings(FindReachableCells(kDataFolder + "/Level.dat"), levelOne).size();
        std::printf("tolvara: level check: %zu findings\n", findings);
        MarkStartupStep("level check");
        json << ",\"findings\":" << findings;
    } catch (const LevelFileError& error) {
        std::fprintf(stderr, "tolvara: %s\n", error.what());
        problems.push_back(error.what());
    }

    // Every picture decoded and its levels made once, here: the game's first
    // start takes them as they are (gfx/Materials), so the page decodes them
    // once, not again between Aceptar and the first frame.
    PrepareStartupTexturesAhead();
    json << ",\"pictures\":[";
    for (int n = 0; n < kStartupTextureCount; ++n) {
        const std::string name = std::string(kStartupTextures[n].path).substr(kDataPrefix.size());
        const PreparedPicture* picture = PreparedStartupPicture(n);
        const std::string path = kDataFolder + "/" + name;
        json << (n > 0 ? "," : "") << "{\"name\":" << JsonText(name);
        if (picture != nullptr && !picture->levels.empty()) {
            std::printf("tolvara: %s: %u x %u\n", name.c_str(), picture->pictureWidth,
                        picture->pictureHeight);
            json << ",\"width\":" << picture->pictureWidth
                 << ",\"height\":" << picture->pictureHeight;
        } else {
            const std::string problem = "Couldn't load JPG - \"" + path +
                                        "\": " + (picture != nullptr ? picture->error : "not read");
            std::fprintf(stderr, "tolvara: %s\n", problem.c_str());
            problems.push_back(problem);
        }
        json << "}";
    }
    MarkStartupStep("report pictures");
    json << "],\"problems\":[";
    for (size_t i = 0; i < problems.size(); ++i)
        json << (i ? "," : "") << JsonText(problems[i]);
    json << "]}";
    return json.str();
}

} // namespace

extern "C" {

// What main() found, as JSON: item counts, the start cell, the level check's
// findings, every picture's size, and every problem met.
EMSCRIPTEN_KEEPALIVE const char* TolvaraReport() {
    return gReport.c_str();
}

// Judges the page's options, one "--name" or "--name=value" a line, by the
// game's own command line rules. Returns JSON: {"error": text} for the first
// thing wrong, else the choices ("play", "fullScreen", "width", "height",
// "colorBits", "fps", "mouseSensitivity", "invertMouse"); a choice not made
// is null, so the form keeps its default.
EMSCRIPTEN_KEEPALIVE const char* TolvaraCheckOptions(const char* lines) {
    static std::string result;
    std::vector<std::string> arguments;
    std::istringstream in(lines != nullptr ? lines : "");
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            arguments.push_back(line);
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        result = "{\"error\":" + JsonText(parsed.error) + "}";
        return result.c_str();
    }
    const CommandLine& options = parsed.options;
    std::ostringstream json;
    auto optional = [&json](const char* name, const auto& value) {
        json << "\"" << name << "\":";
        if (value)
            json << *value;
        else
            json << "null";
        json << ",";
    };
    json << "{\"error\":null,\"play\":" << (options.play ? "true" : "false") << ",";
    json << "\"fullScreen\":"
         << (options.fullScreen ? (*options.fullScreen ? "true" : "false") : "null") << ",";
    optional("width", options.width);
    optional("height", options.height);
    optional("colorBits", options.colorBits);
    optional("fps", options.fps);
    optional("mouseSensitivity", options.mouseSensitivity);
    json << "\"invertMouse\":" << (options.invertMouse ? "true" : "false") << "}";
    result = json.str();
    return result.c_str();
}

} // extern "C"

int main() {
    MarkStartupStep("main");
    gReport = MakeReport();
    std::printf("tolvara: data read\n");
    return 0;
}
