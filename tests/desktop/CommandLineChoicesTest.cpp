// The command line's choices reach the game through the setup dialog: each
// --fullscreen, --window, --size and --depth preselects the dialog item that
// makes Aceptar write exactly that into GameSettings; options left out keep
// the dialog's defaults.
#include "launch/CommandLine.h"
#include "desktop/Setup.h"
#include "game/GameRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

static TGameSettings settingsSeenByGame{};
static void RecordSettings() {
    settingsSeenByGame = GameSettings;
}

TEST(CommandLineChoices, PreselectWhatAceptarWrites) {
    struct Case {
        std::vector<std::string> arguments;
        bool fullScreen;
        int width, height, bits;
    } cases[] = {
        {{}, false, 640, 480, 16}, // the dialog's defaults
        {{"--fullscreen"}, true, 640, 480, 16},
        {{"--fullscreen", "--window"}, false, 640, 480, 16},
        {{"--size", "640x480"}, false, 640, 480, 16},
        {{"--size", "800x600"}, false, 800, 600, 16},
        {{"--size", "1024x768"}, false, 1024, 768, 16},
        {{"--depth", "16"}, false, 640, 480, 16},
        {{"--depth", "32"}, false, 640, 480, 32},
        {{"--play", "--fullscreen", "--size=1024x768", "--depth=32"}, true, 1024, 768, 32},
    };
    for (const Case& c : cases) {
        ParsedCommandLine parsed = ParseCommandLine(c.arguments);
        ASSERT_EQ(parsed.error, "");
        ResetWorldState();
        settingsSeenByGame = TGameSettings{};
        RunGameHook = RecordSettings;
        auto form = std::make_unique<TForm1>();
        form->Preselect(parsed.options);
        form->Button1Click();
        RunGameHook = nullptr;
        std::string arguments;
        for (const std::string& argument : c.arguments)
            arguments += argument + " ";
        EXPECT_EQ(settingsSeenByGame.FullScreen, c.fullScreen) << arguments;
        EXPECT_EQ(settingsSeenByGame.ResWidth, c.width) << arguments;
        EXPECT_EQ(settingsSeenByGame.ResHeight, c.height) << arguments;
        EXPECT_EQ(settingsSeenByGame.ColorBits, c.bits) << arguments;
        EXPECT_EQ(form->ExitCode, 0) << arguments;
    }
    ResetWorldState();
}
