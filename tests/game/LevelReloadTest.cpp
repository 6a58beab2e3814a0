// F5: the level files read again while the game runs.
#include "game/GameRuntime.h"
#include "game/LevelReload.h"
#include "offscreen/DataFolders.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// Checks that reloading the two level files either replaces the whole world or changes nothing.
// Each test starts from a small world read out of a temporary folder, rewrites or breaks the files
// under the same paths, calls ReloadLevels and then inspects the global lists and the viewer.
// Since that state is global, it is reset before and after each test.
class LevelReload : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorldState();
        // The world before F5: one wall, block, floor, slab, rail and tower.
        one = dir.Write("Level.dat", "RIP\r\n");
        two = dir.Write("Level2.dat", "TVL\r\n");
        ReadLevelOne(one);
        ReadLevelTwo(two);
        PlaceViewer(kStartColumn, kStartRow);
        Yaw = 123.0f;
    }
    void TearDown() override { ResetWorldState(); }

    TempDir dir;
    std::string one, two;
};

TEST_F(LevelReload, NewFilesReplaceEveryListAndTheViewerStays) {
    // Two walls where the old world had one: a reload that appended would give three. The piece
    // kinds left out of both files must fall from 1 to 0.
    dir.Write("Level.dat", "..\r\nBB\r\n");
    dir.Write("Level2.dat", "\r\n\r\nZZZ\r\n");
    std::string reason;
    ASSERT_TRUE(ReloadLevels(one, two, reason)) << reason;
    ASSERT_EQ(WallCount, 2);
    EXPECT_FLOAT_EQ(Walls[0].Z, -54.0f); // row 2
    EXPECT_EQ(Walls[0].Tex, Material::Muro02);
    EXPECT_EQ(BlockCount, 0);
    EXPECT_EQ(FloorCount, 0);
    EXPECT_EQ(SlabCount, 0);
    EXPECT_EQ(RailCount, 0);
    EXPECT_EQ(TowerCount, 3);
    EXPECT_FLOAT_EQ(PosX, -174.0f);
    EXPECT_FLOAT_EQ(PosZ, -48.0f);
    EXPECT_FLOAT_EQ(Yaw, 123.0f);
}

TEST_F(LevelReload, AFileThatCannotBeReadKeepsTheWholeWorld) {
    struct Case {
        const char* name;
        bool breakLevelOne; // else level two
        bool asFolder;      // else missing
    };
    const Case cases[] = {
        {"level one missing", true, false},
        {"level two missing, after level one was read anew", false, false},
        {"level two a folder: it opens, then reading fails", false, true},
    };
    for (const Case& c : cases) {
        // The fixture has already run SetUp once; running it again for each case restores the
        // files that the previous case removed.
        SetUp();
        // Level one changes in a way that would show if it were kept.
        dir.Write("Level.dat", "BBBBBBBB\r\nIIII\r\n");
        const std::string& broken = c.breakLevelOne ? one : two;
        // The file has to go first, because mkdir fails on a name that exists.
        std::remove(broken.c_str());
        if (c.asFolder) {
            ASSERT_EQ(mkdir(broken.c_str(), 0755), 0) << c.name;
        }

        std::string reason;
        EXPECT_FALSE(ReloadLevels(one, two, reason)) << c.name;
        EXPECT_NE(reason.find(broken), std::string::npos) << c.name << ": " << reason;
        ASSERT_EQ(WallCount, 1) << c.name;
        EXPECT_FLOAT_EQ(Walls[0].X, -60.0f) << c.name;
        EXPECT_EQ(Walls[0].Tex, Material::Muro01) << c.name;
        EXPECT_EQ(BlockCount, 1) << c.name;
        EXPECT_FLOAT_EQ(Blocks[0].X, -54.0f) << c.name;
        EXPECT_EQ(FloorCount, 1) << c.name;
        EXPECT_EQ(SlabCount, 1) << c.name;
        EXPECT_EQ(RailCount, 1) << c.name;
        ASSERT_EQ(TowerCount, 1) << c.name;
        EXPECT_FLOAT_EQ(Towers[0].X, -48.0f) << c.name;
        // The lists are whole again: collision still finds the old wall.
        PlaceViewer(1, 1);
        EXPECT_TRUE(HitsObstacle(-1)) << c.name;

        // A folder left here would keep a later SetUp from writing the file under that name.
        if (c.asFolder)
            rmdir(broken.c_str());
        TearDown();
    }
}

} // namespace
