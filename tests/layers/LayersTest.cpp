// The layers of the source tree: platform < world and launch < gfx and net <
// edit < game < the targets, desktop/, web/ and server/. A file may include its own folder's
// headers and those of the layers below, never one above nor a neighbour on
// its own level (the world's rules and the start-up code know nothing of each
// other, nor the desktop of the page). What a system header stands on is
// confined to its home: SDL, X11 and XRandR to desktop/, FLTK to the setup
// dialog (desktop/Setup), emscripten's headers (html5.h and the rest) to the
// page's folder, web/, OpenGL's header to gfx/GL.h, Boost and the NATS
// client to the town server, server/; none of them is in
// platform/. Tools, benchmarks, tests and the off-screen helper may use
// anything.
#include "offscreen/DataFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers from the bottom up.
// Start-up (launch: the command line, settings, the data search) serves the
// game and the tools alike and needs only platform/; authoring (edit) sits
// below the game, whose controls drive it; the two targets stand on all.
const std::map<std::string, int> kLayerRank = {
    {"platform", 0}, {"world", 1}, {"launch", 1},  {"gfx", 2}, {"net", 2},
    {"edit", 3},     {"game", 4},  {"desktop", 5}, {"web", 5}, {"server", 5},
};

// System headers, by the start of their path, that only the files whose path
// starts with home may include (with several homes, any of them).
struct Confined {
    const char* headerStart;
    const char* home;
    const char* why;
};
const Confined kConfined[] = {
    {"SDL", "desktop/", "SDL stays in desktop/"},
    {"X11/", "desktop/", "X11 and XRandR stay in desktop/"},
    {"FL/", "desktop/Setup", "FLTK stays in the setup dialog, desktop/Setup"},
    {"emscripten", "web/", "the browser stays in web/"},
    {"GL/", "gfx/GL.h", "OpenGL's header is included by gfx/GL.h alone"},
    {"GLES2/", "gfx/GL.h", "OpenGL's header is included by gfx/GL.h alone"},
    {"boost/", "server/", "Boost stays in server/ and desktop/BeastNetwork"},
    {"boost/", "desktop/BeastNetwork", "Boost stays in server/ and desktop/BeastNetwork"},
    {"nats/", "server/", "the NATS client stays in the town server, server/"},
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
                    if (layer != kLayerRank.end() && layer->first != folder &&
                        layer->second >= rank)
                        found.push_back(edge + " (includes a layer above its own or beside it)");
                    continue;
                }
                for (const Confined& rule : kConfined) {
                    if (header.rfind(rule.headerStart, 0) != 0)
                        continue;
                    bool atHome = false;
                    for (const Confined& home : kConfined)
                        atHome = atHome || (std::string(home.headerStart) == rule.headerStart &&
                                            file.rfind(home.home, 0) == 0);
                    if (!atHome)
                        found.push_back(file + " -> " + header + " (" + rule.why + ")");
                    break;
                }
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
        {"gfx/GL.h", "#include <GL/gl.h>\n", false},
        {"gfx/Draw.cpp", "#include \"world/Levels.h\"\n#include \"gfx/GL.h\"\n", false},
        {"gfx/Draw.cpp", "#include <GL/gl.h>\n", true},
        {"desktop/Main.cpp", "#include \"game/GameRuntime.h\"\n#include \"launch/Settings.h\"\n",
         false},
        {"desktop/Setup.cpp", "#include \"game/GameRuntime.h\"\n#include <FL/Fl.H>\n", false},
        {"desktop/Main.cpp", "#include <FL/Fl.H>\n", true},
        {"desktop/SdlWindow.cpp", "#include <SDL.h>\n#include <X11/Xlib.h>\n", false},
        {"desktop/DisplayModeWatcher.cpp", "#include <X11/extensions/Xrandr.h>\n", false},
        {"desktop/SdlEnding.cpp", "#include <emscripten.h>\n", true},
        {"desktop/Main.cpp", "#include \"web/TownStore.h\"\n", true},
        {"web/WebGame.cpp", "#include \"game/Controls.h\"\n#include \"platform/Platform.h\"\n",
         false},
        {"web/BrowserWindow.cpp", "#include <emscripten/html5.h>\n#include \"gfx/GL.h\"\n", false},
        {"web/BrowserWindow.cpp", "#include <GLES2/gl2.h>\n", true},
        {"web/WebGame.cpp", "#include <SDL.h>\n", true},
        {"web/WebGame.cpp", "#include \"desktop/Setup.h\"\n", true},
        {"platform/Os.cpp", "#include <SDL.h>\n", true},
        {"platform/Os.cpp", "#include <X11/Xlib.h>\n", true},
        {"platform/Os.cpp", "#include <emscripten/html5.h>\n", true},
        {"platform/Os.cpp", "#include \"desktop/MainIcon.h\"\n", true},
        // The null backend is of the platform layer like the contract it fills.
        {"platform/null/NullWindow.cpp", "#include \"platform/Window.h\"\n", false},
        {"platform/null/NullWindow.cpp", "#include <SDL.h>\n", true},
        {"platform/null/NullInput.cpp", "#include \"world/Grid.h\"\n", true},
        {"edit/EditMode.cpp", "#include \"launch/DataFolder.h\"\n#include \"gfx/Frame.h\"\n",
         false},
        {"edit/EditMode.cpp", "#include \"game/Controls.h\"\n", true},
        {"game/Loop.cpp", "#include \"edit/EditMode.h\"\n", false},
        {"game/Loop.cpp", "#include <GL/gl.h>\n", true},
        {"game/Loop.cpp", "#include \"gfx/GL.h\"\n", false},
        {"world/Rules.cpp", "#include \"launch/Settings.h\"\n", true},
        {"launch/Settings.cpp", "#include \"world/Grid.h\"\n", true},
        {"launch/Settings.cpp", "#include \"platform/Files.h\"\n", false},
        {"game/Loop.cpp", "#include <emscripten/html5.h>\n", true},
        {"gfx/Draw.cpp", "#include <emscripten.h>\n", true},
        {"world/Rules.cpp", "#include <GLES2/gl2.h>\n", true},
        {"world/Rules.cpp", "#include \"gfx/Materials.h\"\n", true},
        {"gfx/Draw.h", "  #  include \"game/Controls.h\"\n", true},
        {"game/Loop.cpp", "#include \"desktop/Setup.h\"\n", true},
        {"world/Rules.cpp", "#include <GL/gl.h>\n", true},
        {"world/Rules.cpp", "#include <SDL2/SDL.h>\n", true},
        {"world/Rules.cpp", "#include <FL/Fl.H>\n", true},
        {"game/Loop.cpp", "#include <SDL.h>\n", true},
        {"gfx/Draw.cpp", "#include <FL/fl_draw.H>\n", true},
        {"game/LevelSave.cpp", "#include \"desktop/DataFolder.h\"\n",
         true}, // only the header is known
        {"net/Protocol.cpp", "#include \"world/Grid.h\"\n#include <cstring>\n", false},
        {"net/Protocol.cpp", "#include \"gfx/Frame.h\"\n", true},
        {"gfx/Frame.cpp", "#include \"net/Protocol.h\"\n", true},
        {"net/Protocol.cpp", "#include <boost/beast.hpp>\n", true},
        {"game/Loop.cpp", "#include \"net/Protocol.h\"\n", false},
        {"server/Main.cpp", "#include \"net/Protocol.h\"\n#include <boost/beast.hpp>\n"
                            "#include <nats/nats.h>\n", false},
        {"server/Main.cpp", "#include \"desktop/Setup.h\"\n", true},
        {"game/Loop.cpp", "#include <nats/nats.h>\n", true},
        {"desktop/BeastNetwork.cpp", "#include <boost/beast/websocket.hpp>\n", false},
        {"desktop/SdlWindow.cpp", "#include <boost/beast/websocket.hpp>\n", true},
        {"game/SharedTown.cpp", "#include <boost/asio.hpp>\n", true},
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
