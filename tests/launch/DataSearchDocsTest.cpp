// The data search against what the player reads: --help, docs/levels.md and both
// man pages name every place the search looks, in the order it takes them.
#include "launch/CommandLine.h"
#include "launch/DataFolder.h"
#include "tests/support/SourceFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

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
        {"docs/levels.md", Section(SourceFile("docs/levels.md"),
                                   "takes the first of these that holds", "The game starts in")},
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

} // namespace
