// The test programs' main: before any test runs, the process gets a home of
// its own in a temporary folder (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME and a pictures folder), so that the player's settings, saved
// town, controller mappings and pictures never reach a test and no test writes
// into the real home. Programs a test starts inherit it. Variables that steer
// the game or SDL from outside are cleared; a test about one sets it itself.
#include "offscreen/DataFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

void MovePlayerWorldInto(const TempDir& world) {
    const std::string home = world.Path() + "/home";
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/Pictures"})
        std::filesystem::create_directories(home + folder);
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    for (const char* name :
         {"XDG_PICTURES_DIR", "TOLVARA_DATA", "TOLVARA_DISPLAY_MODE_LOG", "TOLVARA_REPORT_FRAMES",
          "TOLVARA_FRAME_PASSES", "SDL_GAMECONTROLLERCONFIG", "SDL_GAMECONTROLLERCONFIG_FILE"})
        unsetenv(name);
    // OpenAL Soft mixes into nothing: no test plays on the machine's speakers
    // or waits for its sound server; a test of the sound sets its own.
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("ALSOFT_CONF");
}

} // namespace

int main(int argc, char** argv) {
    const TempDir world;
    MovePlayerWorldInto(world);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
