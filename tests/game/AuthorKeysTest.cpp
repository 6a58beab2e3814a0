// F5 and F12 through the game window's message handler, on an off-screen context.
#include "game/GameRuntime.h"
#include "platform/KeyCodes.h"
#include "offscreen/DataFolders.h"
#include "platform/Platform.h"
#include "platform/SavedFiles.h"
#include "tests/support/GLTest.h"
#include "tests/support/KeyPresses.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kF5 = kVkF5;
constexpr int kF12 = kVkF12;

// Runs the test in a folder of its own with HOME there too, as a player's
// session would have them; puts the working folder and the environment back.
class AuthorKeys : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // Taken before the folder changes, so TearDown has an absolute path to return to.
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied because the pointer from getenv may not outlive the setenv
            // below. An empty optional means the variable was not set, which TearDown keeps apart
            // from set but empty.
            savedEnv.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", (dir.Path() + "/home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        // A relative path, so it has to come after the change of working folder.
        mkdir("Data", 0755);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the process has left the temporary
        // folder by the time dir goes.
        std::filesystem::current_path(saved);
        for (const auto& [name, value] : savedEnv) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        GLTest::TearDown();
    }
    static void Press(int code) { TapKey(code); }

    TempDir dir;
    std::filesystem::path saved;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
};

TEST_F(AuthorKeys, F5ReadsTheLevelsAgainAndKeepsTheWorldWhenItCannot) {
    dir.Write("Data/Level.dat", "R\r\n");
    dir.Write("Data/Level2.dat", "T\r\n");
    ReadLevelOne("Data/Level.dat");
    ReadLevelTwo("Data/Level2.dat");
    PlaceViewer(kStartColumn, kStartRow);
    // A turned view, so a reload that straightened it would show in the yaw check below.
    Yaw = 90.0f;

    // A wall right in front of the start cell, and no slab.
    std::string rows;
    // Rows 1 to 17 are blank and row 18 has its B in column 40. The wall is expected at X 174, Z
    // 42, six units in front of the eye at Z 48.
    for (int row = 1; row <= 18; ++row)
        rows += (row == 18 ? std::string(39, '.') + "B" : "") + "\r\n";
    dir.Write("Data/Level.dat", rows);
    dir.Write("Data/Level2.dat", "");
    testing::internal::CaptureStderr();
    Press(kF5);
    testing::internal::GetCapturedStderr();
    // Stops the test here on a wrong count, since Walls[0] means nothing without a wall.
    ASSERT_EQ(WallCount, 1);
    EXPECT_FLOAT_EQ(Walls[0].X, 174.0f);
    EXPECT_FLOAT_EQ(Walls[0].Z, 42.0f);
    EXPECT_EQ(SlabCount, 0);
    // PosX and PosZ hold the eye's place negated, so -174 and -48 are the eye at (174, 48).
    EXPECT_FLOAT_EQ(PosX, -174.0f); // the viewer stays
    EXPECT_FLOAT_EQ(PosZ, -48.0f);
    EXPECT_FLOAT_EQ(Yaw, 90.0f);

    // Level one unreadable: nothing changes, and it is said once.
    std::remove("Data/Level.dat");
    // A folder under the file's name cannot be read as a file even by root, whom permission bits
    // would not stop. The file has to be removed first, or mkdir would fail.
    mkdir("Data/Level.dat", 0755);
    testing::internal::CaptureStderr();
    Press(kF5);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(WallCount, 1);
    EXPECT_FLOAT_EQ(Walls[0].Z, 42.0f);
    size_t first = said.find("cannot read the levels again");
    // Must stop the test when nothing is found: npos + 1 wraps to 0, and the search for a second
    // message would then pass on text that has none.
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("cannot read the levels again", first + 1), std::string::npos) << said;
    EXPECT_NE(said.find("Data/Level.dat"), std::string::npos) << said;
}

TEST_F(AuthorKeys, F12SavesTheFrameUprightInPicturesAndNotInTheWorkingFolder) {
    PlaceViewer(kStartColumn,
                kStartRow); // the minimap's red arrow: 237 from the left, 111 from the top
    // Static because the hook below captures nothing and so can reach only variables that outlive
    // the call. It is cleared for a test run repeated in one process.
    static std::vector<std::string> heard; // what the platform was told (platform/SavedFiles)
    heard.clear();
    SetSavedFileHook([](SavedFile what, const std::string& path) {
        if (what == SavedFile::Screenshot)
            heard.push_back(path);
    });
    testing::internal::CaptureStderr();
    Press(kF12);
    const std::string said = testing::internal::GetCapturedStderr();
    // Taken off before the first assertion, since a failed ASSERT returns at once and would leave
    // the hook set for later tests.
    SetSavedFileHook(nullptr);

    const std::string folder = dir.Path() + "/home/Pictures";
    std::string picture;
    // Keeps the last entry listed, so the name is certain only with one file in the folder. A
    // missing folder makes the iterator throw, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        picture = entry.path().string();
    ASSERT_FALSE(picture.empty()) << said;
    EXPECT_NE(said.find(picture), std::string::npos) << said;
    ASSERT_EQ(heard.size(), 1u) << "the platform hears of the picture once";
    EXPECT_EQ(heard[0], picture);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.path().filename() == "Data" || entry.path().filename() == "home")
            << entry.path();

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str()));
    // The format has to be set between the two read calls, because PNG_IMAGE_SIZE depends on it:
    // 640 by 480 at three bytes a pixel is 921600 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // The very frame drawn, row for row.
    const std::vector<uint8_t>& frame = gl->Frame();
    size_t differing = 0;
    // The frame has four bytes a pixel and the picture three, so each index is scaled by its own
    // width and the frame's fourth byte is left out.
    for (size_t i = 0; i < 640u * 480u; ++i)
        differing += std::memcmp(&rgb[i * 3], &frame[i * 4], 3) != 0;
    EXPECT_EQ(differing, 0u);
    auto red = [&](int x, int y) {
        // Rows count from the top with no padding: (237, 111) is pixel 111 * 640 + 237 = 71277, at
        // byte 213831.
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + x) * 3];
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
    };
    EXPECT_TRUE(red(237, 111)) << "the arrow is where the minimap has it";
    EXPECT_FALSE(red(237, 480 - 111)) << "not mirrored top to bottom";
}

} // namespace
