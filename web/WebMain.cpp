// WebMain: the browser build's entry (the game itself starts from the page,
// web/WebGame). main() reads the preloaded Data folder with the game's own
// readers (levels, level checks, the viewer's start, every picture through
// the page's JPEG decoder) and reports to the page's console; the page asks
// TolvaraReport() for the same as JSON and TolvaraCheckOptions() to judge its
// query parameters by the desktop command line's rules. Owns the report.
#include "launch/CommandLine.h"
#include "web/StbJpeg.h"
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

const char* const kPictureNames[] = {"BK.jpg",     "DN.jpg",     "FR.jpg",    "LF.jpg",
                                     "RT.jpg",     "UP.jpg",     "Wall.jpg",  "muro.jpg",
                                     "muro01.jpg", "muro02.jpg", "piso01.jpg"};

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
        json << ",\"findings\":" << findings;
    } catch (const LevelFileError& error) {
        std::fprintf(stderr, "tolvara: %s\n", error.what());
        problems.push_back(error.what());
    }

    json << ",\"pictures\":[";
    bool first = true;
    for (const char* name : kPictureNames) {
        DecodedPicture picture;
        std::string error;
        const std::string path = kDataFolder + "/" + name;
        json << (first ? "" : ",") << "{\"name\":" << JsonText(name);
        first = false;
        if (stbjpeg::DecodeJpegFile(path, kMaxPictureSide, picture, error)) {
            std::printf("tolvara: %s: %u x %u\n", name, picture.width, picture.height);
            json << ",\"width\":" << picture.width << ",\"height\":" << picture.height;
        } else {
            const std::string problem = "Couldn't load JPG - \"" + path + "\": " + error;
            std::fprintf(stderr, "tolvara: %s\n", problem.c_str());
            problems.push_back(problem);
        }
        json << "}";
    }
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
    gReport = MakeReport();
    std::printf("tolvara: data read\n");
    return 0;
}
