// F12: where screenshots go and what they are called.
#include "game/Screenshots.h"
#include "gfx/PngFile.h"
#include "offscreen/DataFolders.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Checks the steps between pressing the key and having a picture on disk: reading the folder out
// of the user-dirs text, choosing which config folder that text comes from, creating the target
// folder, naming the file and writing it. Each step is called by itself with its input passed in,
// so no test changes an environment variable. The text cases work on strings alone, while the
// tests that need files use temporary folders.
TEST(PicturesFolder, TheUserDirsFileIsReadWithOnlyHomeExpanded) {
    const std::string home = "/home/ana";
    struct Case {
        const char* name;
        const char* text;
        const char* folder; // "" when the file gives none
    };
    // An accepted value stands in double quotes and begins with a slash, $HOME or ${HOME}; another
    // expansion, such as $USER or a command, rejects the line instead of being kept as text. A
    // trailing slash is dropped and backslash escapes are undone. The last accepted line wins: One
    // then $HOME/Two gives Two, but One then a relative Two still gives One.
    const Case cases[] = {
        {"as xdg-user-dirs writes it", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         "/home/ana/Pictures"},
        {"among the other folders and comments",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Imágenes\"\nXDG_MUSIC_DIR=\"$HOME/Música\"\n",
         "/home/ana/Imágenes"},
        {"braces", "XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", "/home/ana/Bilder"},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ana"},
        {"an absolute folder", "XDG_PICTURES_DIR=\"/srv/shots/\"\n", "/srv/shots"},
        {"spaces round it, CR LF", "  XDG_PICTURES_DIR = \"$HOME/My Pictures\"  \r\n",
         "/home/ana/My Pictures"},
        {"an escaped quote and dollar", "XDG_PICTURES_DIR=\"$HOME/a\\\"b\\$c\"\n",
         "/home/ana/a\"b$c"},
        {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$HOME/Two\"\n",
         "/home/ana/Two"},
        {"a later bad line does not undo a good one",
         "XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"Two\"\n", "/home/ana/One"},
        {"relative: would be the working directory", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"another variable", "XDG_PICTURES_DIR=\"$HOMEDIR/Pictures\"\n", ""},
        {"a variable later on", "XDG_PICTURES_DIR=\"$HOME/$USER\"\n", ""},
        {"a command", "XDG_PICTURES_DIR=\"$(rm -rf ~)\"\n", ""},
        {"backquotes", "XDG_PICTURES_DIR=\"/tmp/`id`\"\n", ""},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
        {"single quotes", "XDG_PICTURES_DIR='/srv/shots'\n", ""},
        {"no closing quote", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", ""},
        {"two words", "XDG_PICTURES_DIR=\"$HOME/a\" rm\n", ""},
        {"commented out", "# XDG_PICTURES_DIR=\"/srv/shots\"\n", ""},
        {"a longer key", "XDG_PICTURES_DIRS=\"/srv/shots\"\n", ""},
        {"empty", "XDG_PICTURES_DIR=\"\"\n", ""},
        {"garbage", "\x01\x02\xff\n=\"\n\"\"\"\n", ""},
        {"no file content", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicturesDirFromUserDirs(c.text, home), c.folder) << c.name;
}

// A set, absolute config folder is the sole place searched, even when it lacks the file; an unset,
// empty or relative one falls back to ~/.config. If neither route yields a usable folder, the
// result is Pictures in the home folder.
TEST(PicturesFolder, TheFileIsLookedForInTheConfigFolderElsePicturesInHome) {
    TempDir home;
    TempDir config;
    // Must exist before the cases write user-dirs.dirs into it.
    ASSERT_EQ(mkdir((home.Path() + "/.config").c_str(), 0755), 0);
    // Names a different folder from the ~/.config text, so the result tells which of the two files
    // was read. $HOME still expands to the home folder, not to the config folder holding the file.
    const std::string line = "XDG_PICTURES_DIR=\"$HOME/FromConfigHome\"\n";
    struct Case {
        const char* name;
        bool fileInConfigHome, fileInDotConfig;
        const char* dotConfigText;
        bool setConfigHome;
        // The TempDir's path is known only at run time, so nullptr stands for it here; whether the
        // variable counts as unset is decided by setConfigHome alone.
        const char* configHome; // used when set; nullptr: the TempDir
        std::string folder;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set and holds the file", true, false, "", true, nullptr,
         home.Path() + "/FromConfigHome"},
        {"XDG_CONFIG_HOME set, file only in ~/.config: not read", false, true,
         "XDG_PICTURES_DIR=\"$HOME/FromDotConfig\"\n", true, nullptr, home.Path() + "/Pictures"},
        {"XDG_CONFIG_HOME unset: ~/.config", false, true,
         "XDG_PICTURES_DIR=\"$HOME/FromDotConfig\"\n", false, nullptr,
         home.Path() + "/FromDotConfig"},
        {"XDG_CONFIG_HOME empty: ~/.config", false, true,
         "XDG_PICTURES_DIR=\"$HOME/FromDotConfig\"\n", true, "", home.Path() + "/FromDotConfig"},
        {"XDG_CONFIG_HOME relative: ignored", false, true,
         "XDG_PICTURES_DIR=\"$HOME/FromDotConfig\"\n", true, "relative/config",
         home.Path() + "/FromDotConfig"},
        {"no file anywhere", false, false, "", false, nullptr, home.Path() + "/Pictures"},
        {"a file naming no usable folder", false, true, "XDG_PICTURES_DIR=\"Pics\"\n", false,
         nullptr, home.Path() + "/Pictures"},
    };
    for (const Case& c : cases) {
        // Both folders are shared by all cases, so a file from the case before would otherwise be
        // found again. Removing one that is not there fails harmlessly, and the result is ignored.
        std::remove((config.Path() + "/user-dirs.dirs").c_str());
        std::remove((home.Path() + "/.config/user-dirs.dirs").c_str());
        if (c.fileInConfigHome)
            config.Write("user-dirs.dirs", line);
        if (c.fileInDotConfig)
            home.Write(".config/user-dirs.dirs", c.dotConfigText);
        // A named string, so that the c_str() pointer passed below stays valid during the call.
        const std::string configHome = c.configHome ? c.configHome : config.Path();
        EXPECT_EQ(FindPicturesFolder(home.Path(), c.setConfigHome ? configHome.c_str() : nullptr),
                  c.folder)
            << c.name;
    }
}

TEST(PicturesFolder, MissingFoldersAreMadeAndAFileInTheWayIsAnError) {
    TempDir dir;
    std::string reason;
    // Three levels are missing at once, so the parents have to be created before the last folder.
    const std::string deep = dir.Path() + "/a/b/Pictures";
    ASSERT_TRUE(MakeFolders(deep, reason)) << reason;
    struct stat info {};
    ASSERT_EQ(stat(deep.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(MakeFolders(deep, reason)) << "an existing folder is fine";

    dir.Write("file", "x");
    EXPECT_FALSE(MakeFolders(dir.Path() + "/file", reason));
    EXPECT_NE(reason.find("not a folder"), std::string::npos) << reason;
    // Here the file stands in the place of a parent folder, and the reason must name the full path
    // asked for.
    EXPECT_FALSE(MakeFolders(dir.Path() + "/file/Pictures", reason));
    EXPECT_NE(reason.find(dir.Path() + "/file/Pictures"), std::string::npos) << reason;
}

TEST(PicturesFolder, NamesCarryDateAndTimeAndCountOnWithinASecond) {
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 come out as 2026-12.
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 15;
    moment.tm_hour = 12;
    moment.tm_min = 34;
    moment.tm_sec = 56;
    // A negative value lets mktime work out daylight saving time. With 0, a zone that has it in
    // December would read 12:34 as standard time and the name would say 13-34.
    moment.tm_isdst = -1;
    const std::time_t when = std::mktime(&moment); // local time, as the names use
    EXPECT_EQ(ScreenshotFileName(when, 1), "tolvara-2026-12-15_12-34-56.png");
    // The first picture of a second has no number; the second one gets -2.
    EXPECT_EQ(ScreenshotFileName(when, 2), "tolvara-2026-12-15_12-34-56-2.png");
}

TEST(PngFile, AnExistingFileIsKeptWhenOnlyANewFileMayBeWritten) {
    TempDir dir;
    const std::string path = dir.Write("taken.png", "keep me");
    // Two rows of two pixels at 4 bytes each, 16 bytes in all.
    const uint8_t pixels[2 * 2 * 4] = {};
    PngPixels picture;
    picture.width = 2;
    picture.height = 2;
    picture.data = pixels;
    picture.bytesPerPixel = 4;
    std::string reason;
    EXPECT_FALSE(WritePngFile(path, picture, PngTarget::NewFileOnly, reason));
    EXPECT_NE(reason.find("exists"), std::string::npos) << reason;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char text[16] = {};
    // The old text is 7 bytes long. A PNG's signature alone takes 8, so a file that had been
    // overwritten with a picture would give a larger count.
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 7u);
    std::fclose(file);
    EXPECT_TRUE(WritePngFile(path, picture, PngTarget::Replace, reason)) << reason;
    // Replace allows an existing file to be overwritten but does not create missing parent
    // folders.
    EXPECT_FALSE(
        WritePngFile(dir.Path() + "/no/such/folder.png", picture, PngTarget::Replace, reason));
}

} // namespace
