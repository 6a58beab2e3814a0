// The data search against what the player reads: --help, the README and both
// man pages name every place the search looks, in the order it takes them.
#include "app/CommandLine.h"
#include "app/DataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string SourceFile(const std::string& name) {
    std::ifstream file(std::string(TOLVARA_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The part of text from the first start to the following end; empty when
// either is missing.
std::string Section(const std::string& text, const std::string& start, const std::string& end) {
    const size_t from = text.find(start);
    if (from == std::string::npos)
        return "";
    const size_t to = text.find(end, from);
    return to == std::string::npos ? "" : text.substr(from, to - from);
}

constexpr const char* kInstalled = "/usr/share/games/tolvara/Data";

// Words that name each place, in every text: the man pages write "\-\-data".
const std::map<DataPlaceKind, const char*> kPlaceWords = {
    {DataPlaceKind::Option, "-data"},
    {DataPlaceKind::Environment, "TOLVARA_DATA"},
    {DataPlaceKind::WorkingDirectory, "working directory"},
    {DataPlaceKind::PlayerCopy, "$XDG_DATA_HOME/tolvara/Data"},
    {DataPlaceKind::BesideProgram, "beside the"},
    {DataPlaceKind::Installed, "installed data folder"},
};

TEST(DataSearchDocs, HelpReadmeAndManPagesNameEveryPlaceInTheSearchsOrder) {
    const std::string help = HelpText("tolvara", kInstalled);
    const struct {
        const char* name;
        std::string section;
    } texts[] = {
        {"--help", Section(help, "The data folder is", "\n\n")},
        {"README.md", Section(SourceFile("README.md"), "takes the first of these that holds",
                              "The game starts in")},
        {"tolvara.6", Section(SourceFile("packaging/tolvara.6.in"), "the first of these that holds",
                              "The game starts in")},
        {"tolvara-level.6", Section(SourceFile("packaging/tolvara-level.6.in"),
                                    "does, and reads the first of these", "The first line")},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        ASSERT_FALSE(text.section.empty()) << "no list of the data search";
        size_t at = 0;
        for (const DataSearchStep& step : kDataSearchSteps) {
            ASSERT_EQ(kPlaceWords.count(step.kind), 1u) << step.origin << ": no words for it";
            std::string words = kPlaceWords.at(step.kind);
            // --help names the installed folder by its path.
            if (text.name == std::string("--help") && step.kind == DataPlaceKind::Installed)
                words = kInstalled;
            const size_t found = text.section.find(words, at);
            ASSERT_NE(found, std::string::npos)
                << "\"" << words << "\" (" << step.origin << ") missing or out of order in:\n"
                << text.section;
            at = found + words.size();
        }
    }
}

TEST(DataSearchDocs, TheSearchTakesThePlacesInTheOrderOfTheTable) {
    DataSearch search;
    search.option = "/a/Data";
    search.environment = "/b/Data";
    search.workingFolder = "/w";
    search.playerCopy = "/home/p/.local/share/tolvara/Data";
    search.executableFolder = "/opt/game/bin";
    search.installedFromExecutable = "../share/tolvara/Data";
    search.installedFolder = "/usr/share/tolvara/Data";
    // The installed folder is looked for in two places, one step.
    std::vector<std::string> listed, expected;
    for (const DataPlace& place : ListDataPlaces(search))
        listed.push_back(place.origin);
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (const DataSearchStep& step : kDataSearchSteps)
        expected.push_back(step.origin);
    EXPECT_EQ(listed, expected);
}

} // namespace
