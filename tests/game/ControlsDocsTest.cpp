// The table of controls against what the player reads: the README's controls
// tables are the ones the table writes, the man page (filled in from the
// table) and --help name every control, the metainfo
// names the kinds of control it has, the labels are SDL's names of the keys
// on a US keyboard, and every move can be made with the keyboard alone and
// with a controller alone.
#include "launch/CommandLine.h"
#include "game/Controls.h"
#include "game/ManPage.h"
#include "platform/Platform.h"
#include "tests/support/SourceFiles.h"
#include "world/Grid.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The man page as the build fills it in from the tables (tests/game/ManPageTest
// holds the filling).
std::string ManPage() {
    std::string filled, problem;
    EXPECT_TRUE(FillManPage(SourceFile("packaging/tolvara.6.in"), filled, problem)) << problem;
    return filled;
}

TEST(ControlsDocs, TheReadmeShowsTheTablesTheGameUses) {
    const std::string readme = SourceFile("README.md");
    ASSERT_FALSE(readme.empty());
    EXPECT_NE(readme.find(ControlsMarkdown()), std::string::npos)
        << "README.md's controls tables should read:\n"
        << ControlsMarkdown();
}

TEST(ControlsDocs, TheMetainfoNamesEveryKindOfControlTheGameTakes) {
    const std::string metainfo = SourceFile("packaging/tolvara.metainfo.xml.in");
    std::set<std::string> named;
    const std::string open = "<control>", close = "</control>";
    for (size_t at = metainfo.find(open); at != std::string::npos;
         at = metainfo.find(open, at + 1)) {
        const size_t start = at + open.size();
        named.insert(metainfo.substr(start, metainfo.find(close, start) - start));
    }
    // Any one of keyboard, mouse and keyboard, or controller plays the game.
    std::set<std::string> kinds{"pointing"}; // mouse look
    if (!ActionKeys().empty())
        kinds.insert("keyboard");
    if (!ActionButtons().empty())
        kinds.insert("gamepad");
    EXPECT_EQ(named, kinds);
    const size_t supports = metainfo.find("<supports>");
    ASSERT_NE(supports, std::string::npos);
    for (const std::string& kind : kinds)
        EXPECT_GT(metainfo.find("<control>" + kind + "</control>", supports), supports) << kind;
}

TEST(ControlsDocs, EveryMoveHasAKeyAndAControllerWay) {
    std::set<Action> byKey, byButton;
    std::set<int> scancodes;
    for (const ActionKey& key : ActionKeys()) {
        byKey.insert(key.action);
        EXPECT_TRUE(scancodes.insert(key.scancode).second) << key.label << " is in the table twice";
    }
    for (const ActionButton& button : ActionButtons())
        byButton.insert(button.action);
    // The sticks walk, turn and look; the buttons do the rest.
    for (Action stick : {Action::WalkForward, Action::WalkBack, Action::StepLeft, Action::StepRight,
                         Action::TurnLeft, Action::TurnRight, Action::LookUp, Action::LookDown})
        byButton.insert(stick);
    for (int n = 0; n < static_cast<int>(Action::Count); ++n) {
        const Action action = static_cast<Action>(n);
        EXPECT_EQ(byKey.count(action), 1u) << ActionText(action) << " has no key";
        // The table's reach says which actions want a keyboard alone.
        if (ReachOf(action) == ActionReach::KeyboardAndController) {
            EXPECT_EQ(byButton.count(action), 1u)
                << ActionText(action)
                << " has no controller way: give it a button in game/Controls.cpp's "
                   "kActionButtons, or the reach kKeyboard in its kActionWords row";
        }
    }
}

// With SDL's own keymap (a US keyboard, no display), every key's label is
// SDL's name for it, as a US player reads it in the game's help.
TEST(ControlsDocs, LabelsAreSdlsNamesOnAUsKeyboard) {
    for (const ActionKey& key : ActionKeys())
        EXPECT_EQ(KeyLabel(key), key.label) << "no display: the table's label";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const ActionKey& key : ActionKeys()) {
        EXPECT_EQ(KeyName(key.scancode), key.label);
        EXPECT_EQ(KeyLabel(key), key.label);
    }
    EXPECT_EQ(KeyName(0), "");
    EXPECT_EQ(KeyName(-5), "");
    EXPECT_EQ(KeyName(100000), "");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// Every key of the table (edit mode's too), every controller button and
// every touch control is named in the README, the man page and --help.
TEST(ControlsDocs, EveryControlIsInTheReadmeTheManPageAndTheHelp) {
    const std::string readme = SourceFile("README.md");
    const std::string manPage = ManPage();
    const std::string help = HelpText("tolvara", "/usr/share/tolvara/Data", ControlsHelp());
    std::vector<std::string> names;
    for (const ActionKey& key : ActionKeys())
        names.push_back(key.label);
    for (const ActionButton& button : ActionButtons())
        names.push_back(button.label);
    for (const TouchButton& button : TouchButtons())
        names.push_back(std::string(button.name) + " button");
    // The piece keys, 1 up to the piece table's last edit key, as one row names them.
    std::string pieceKeys = "1";
    for (int n = 2; n <= kMostPiecesPerFile; ++n)
        pieceKeys += (n == kMostPiecesPerFile ? " or " : ", ") + std::to_string(n);
    for (const std::string& edit :
         {std::string("Tab"), pieceKeys, std::string("Return"), std::string("Delete"),
          std::string("Ctrl+Z"), std::string("Ctrl+S"), std::string("left click"),
          std::string("right click"), std::string("Left thumb")})
        names.push_back(edit);
    size_t sectionRows = 0;
    for (const ControlSection& section : ControlSections(false))
        sectionRows += section.rows.size();
    EXPECT_GE(sectionRows, names.size() / 2);
    // Named as a row starts ("Right stick click") or further on ("... or right stick click").
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (const std::string& name : names) {
        EXPECT_NE(lower(readme).find(lower(name)), std::string::npos)
            << name << " is not in README.md";
        EXPECT_NE(lower(manPage).find(lower(name)), std::string::npos)
            << name << " is not in the man page";
        EXPECT_NE(lower(help).find(lower(name)), std::string::npos) << name << " is not in --help";
    }
    // F1's screens over the frame fit a 640-pixel window (63 characters).
    for (const auto& screen : ControlsScreens())
        for (const std::string& line : screen)
            EXPECT_LE(line.size(), 63u) << line;
}

TEST(ControlsDocs, TheHelpListsTheControlsWithinEightyColumns) {
    const std::string help = HelpText("tolvara", "/usr/share/tolvara/Data", ControlsHelp());
    for (const char* words : {"W or Up", "walk forward", "Q ", "turn left", "Left Shift",
                              "Left stick", "LB, RB or left stick click", "Back"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 79u) << line;
}

// The page's help is the same table in the page's words where the page does
// a key its own way: F12 downloads, Escape first frees the mouse, F1 shows
// and hides a panel. Every other row reads as the desktop's.
TEST(ControlsDocs, ThePagesHelpSaysWhatThePagesKeysDo) {
    struct Case {
        const char* key;
        const char* desktop; // words of the desktop's row
        const char* page;    // words of the page's row
        const char* notPage; // words the page's row must not have
    };
    const Case cases[] = {
        {"F12", "pictures folder", "download", "pictures folder"},
        {"Escape", "leave the game", "free the mouse", nullptr},
        {"F1", "next part", "hide", "next part"},
    };
    const std::vector<ControlSection> desktop = ControlSections(false);
    const std::vector<ControlSection> page = ControlSections(false, ControlsFor::Page);
    ASSERT_EQ(desktop.size(), page.size());
    const auto actionOf = [](const ControlSection& section, const std::string& input) {
        for (const ControlRow& row : section.rows)
            if (row.input == input)
                return row.action;
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string onDesktop = actionOf(desktop[0], c.key),
                          inPage = actionOf(page[0], c.key);
        EXPECT_NE(onDesktop.find(c.desktop), std::string::npos) << onDesktop;
        EXPECT_NE(inPage.find(c.page), std::string::npos) << inPage;
        if (c.notPage) {
            EXPECT_EQ(inPage.find(c.notPage), std::string::npos) << inPage;
        }
    }
    size_t differ = 0;
    for (size_t n = 0; n < page.size(); ++n) {
        EXPECT_EQ(page[n].title, desktop[n].title);
        EXPECT_EQ(page[n].touch, desktop[n].touch);
        ASSERT_EQ(page[n].rows.size(), desktop[n].rows.size());
        for (size_t r = 0; r < page[n].rows.size(); ++r) {
            EXPECT_EQ(page[n].rows[r].input, desktop[n].rows[r].input);
            differ += page[n].rows[r].action != desktop[n].rows[r].action ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, std::size(cases)) << "only the page's own keys read otherwise";
    // The touch screen's part is one, marked so (the page shows it first on
    // a touch screen), and F1's screens leave it out.
    size_t touch = 0;
    for (const ControlSection& section : page)
        touch += section.touch ? 1 : 0;
    EXPECT_EQ(touch, 1u);
    EXPECT_TRUE(page.back().touch);
    EXPECT_EQ(ControlsScreens().size(), page.size() - 1);
}

// F1 goes through the screens and, on the last, takes the help away: each
// screen's heading says which F1 does there.
TEST(ControlsDocs, EachHelpScreenSaysWhatF1DoesThere) {
    const std::vector<std::vector<std::string>> screens = ControlsScreens();
    ASSERT_GE(screens.size(), 2u);
    for (size_t n = 0; n < screens.size(); ++n) {
        ASSERT_FALSE(screens[n].empty());
        const std::string& heading = screens[n][0];
        const bool last = n + 1 == screens.size();
        EXPECT_NE(heading.find(last ? "F1: close)" : "F1: next)"), std::string::npos) << heading;
        EXPECT_EQ(heading.find(last ? "F1: next" : "F1: close"), std::string::npos) << heading;
    }
}

// The page's touch buttons are the table's, in its order: a button on the
// page that the help does not explain, or a row of the table the page has no
// button for, fails here rather than only in the page's own tests.
TEST(ControlsDocs, ThePagesTouchButtonsAreTheTables) {
    const std::string page = SourceFile("web/index.html");
    const size_t start = page.find("<div id=\"touch-buttons\">");
    ASSERT_NE(start, std::string::npos) << "web/index.html has no touch buttons";
    const size_t end = page.find("</div>", start);
    const std::string buttons = page.substr(start, end - start);
    const std::regex button("<button[^>]*data-touch=\"[^\"]+\"[^>]*>([^<]*)</button>");
    std::vector<std::string> onThePage, inTheTable;
    for (std::sregex_iterator at(buttons.begin(), buttons.end(), button), last; at != last; ++at)
        onThePage.push_back((*at)[1]);
    for (const TouchButton& row : TouchButtons())
        inTheTable.push_back(row.name);
    EXPECT_EQ(onThePage, inTheTable)
        << "web/index.html's touch buttons and kTouchButtons (game/Controls.cpp) should name "
           "the same buttons in the same order";
}

} // namespace
