// The layers of the source tree: platform < world < gfx < game < app. A file
// may include its own layer's headers and those below, never one above; the
// world knows nothing of OpenGL, SDL or FLTK; SDL stays in platform/ and FLTK
// in app/. Tools, benchmarks, tests and the off-screen helper may use anything.
#include "offscreen/DataFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers from the bottom up.
const std::map<std::string, int> kLayerRank = {
    {"platform", 0}, {"world", 1}, {"gfx", 2}, {"game", 3}, {"app", 4},
};

// Includes that still run the wrong way, each to be removed when its header
// moves: edit mode's saving asks the start-up code for the player's data
// folder, which goes below the game when start-up code gets its own folder.
const std::set<std::string> kKnownWrongWay = {
    "game/LevelSave.h -> app/DataFolder.h",
};

// System headers a layer must not include, by the start of their path.
struct Forbidden {
    const char* folder;
    const char* headerStart;
    const char* why;
};
const Forbidden kForbidden[] = {
    {"world", "GL/", "the world knows no OpenGL"},
    {"world", "SDL", "the world knows no SDL"},
    {"world", "FL/", "the world knows no FLTK"},
    {"gfx", "SDL", "SDL stays in platform/"},
    {"game", "SDL", "SDL stays in platform/"},
    {"app", "SDL", "SDL stays in platform/"},
    {"platform", "FL/", "FLTK stays in app/"},
    {"gfx", "FL/", "FLTK stays in app/"},
    {"game", "FL/", "FLTK stays in app/"},
    {"app", "GL/", "OpenGL stays in the drawing layers"},
};

// The header an #include line names, and whether in quotes or angle
// brackets; false for any other line.
bool IncludedHeader(const std::string& line, bool& quoted, std::string& header) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<'))
        return false;
    quoted = line[at] == '"';
    const size_t end = line.find(quoted ? '"' : '>', at + 1);
    if (end == std::string::npos)
        return false;
    header = line.substr(at + 1, end - at - 1);
    return true;
}

// Every include of every source file in the layer folders under root that
// breaks a rule, as "file -> header (why)".
std::vector<std::string> LayerViolations(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [folder, rank] : kLayerRank) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line, header;
            bool quoted = false;
            while (std::getline(in, line)) {
                if (!IncludedHeader(line, quoted, header))
                    continue;
                if (quoted) {
                    const auto layer = kLayerRank.find(header.substr(0, header.find('/')));
                    const std::string edge = file + " -> " + header;
                    if (layer != kLayerRank.end() && layer->second > rank &&
                        kKnownWrongWay.count(edge) == 0)
                        found.push_back(edge + " (includes a layer above its own)");
                    continue;
                }
                for (const Forbidden& rule : kForbidden)
                    if (folder == rule.folder && header.rfind(rule.headerStart, 0) == 0)
                        found.push_back(file + " -> " + header + " (" + rule.why + ")");
            }
        }
    }
    return found;
}

TEST(Layers, NoFileOfTheProgramIncludesAcrossTheLayersTheWrongWay) {
    const std::vector<std::string> found = LayerViolations(TOLVARA_SOURCE_DIR);
    for (const std::string& violation : found)
        ADD_FAILURE() << violation;
}

TEST(Layers, TheCheckFindsEveryKindOfWrongInclude) {
    struct Case {
        const char* file;
        const char* text;
        bool wrong;
    } cases[] = {
        {"world/Rules.h", "#include \"world/Grid.h\"\n#include <cmath>\n", false},
        {"gfx/Draw.cpp", "#include \"world/Levels.h\"\n#include <GL/gl.h>\n", false},
        {"app/Main.cpp", "#include \"game/GameRuntime.h\"\n#include <FL/Fl.H>\n", false},
        {"platform/Os.cpp", "#include <SDL.h>\n", false},
        {"world/Rules.cpp", "#include \"gfx/Materials.h\"\n", true},
        {"gfx/Draw.h", "  #  include \"game/Controls.h\"\n", true},
        {"game/Loop.cpp", "#include \"app/Setup.h\"\n", true},
        {"world/Rules.cpp", "#include <GL/gl.h>\n", true},
        {"world/Rules.cpp", "#include <SDL2/SDL.h>\n", true},
        {"world/Rules.cpp", "#include <FL/Fl.H>\n", true},
        {"game/Loop.cpp", "#include <SDL.h>\n", true},
        {"gfx/Draw.cpp", "#include <FL/fl_draw.H>\n", true},
        {"game/LevelSave.cpp", "#include \"app/DataFolder.h\"\n", true}, // only the header is known
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(fs::path(dir.Path()) / fs::path(c.file).parent_path());
        dir.Write(c.file, c.text);
        EXPECT_EQ(LayerViolations(dir.Path()).size(), c.wrong ? 1u : 0u)
            << c.file << ": " << c.text;
    }
}

} // namespace
