// tolvara_man_page TEMPLATE OUT: the game's man page, the template (packaging's
// tolvara.6.in as CMake configured it) with the tables' rows in place of its
// marker lines (game/ManPage), written to OUT. Run at build time for the
// install and the .deb.
#include "game/ManPage.h"
#include "platform/Files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUT\n", argv[0]);
        return 2;
    }
    constexpr std::size_t kMostTemplateBytes = 1 << 20;
    std::string page, filled, problem;
    bool cutShort = false;
    problem = ReadRegularFile(argv[1], kMostTemplateBytes, page, &cutShort);
    if (problem.empty() && cutShort)
        problem = std::string(argv[1]) + ": larger than a man page's template";
    if (problem.empty() && !FillManPage(page, filled, problem))
        problem = std::string(argv[1]) + ": " + problem;
    if (problem.empty())
        problem = WriteFileReplacing(argv[2], filled);
    if (!problem.empty()) {
        std::fprintf(stderr, "tolvara_man_page: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
