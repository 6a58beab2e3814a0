// Level files into item lists, and the viewer's start place.
#include "offscreen/DataFolders.h"
#include "world/Levels.h"
#include "world/Viewer.h"
#include "world/WorldReset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Writes small level files to a temporary folder, reads them with the level one and level two
// readers, and checks the global item lists and their counts. A letter's column gives X and its
// row gives Z, and unknown characters still take up a cell. The lists are shared by all the
// readers, so the fixture resets the world before and after each test. The last tests compare file
// reading with scanning the same text in memory, and check where the viewer is placed for a given
// cell.
class LevelFiles : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }

    // count lines of the same text joined by an end of line.
    static std::string Lines(const std::string& line, int count, const std::string& end = "\r\n") {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += line + end;
        return text;
    }

    TempDir dir;
};

// An expected item in world units, not in columns and rows. Cells are 6 units apart and the first
// is centred on -60, so column 4 of row 2 is (-42, -54).
struct Cell {
    float x, z;
    Material tex;
};

// Only the first count entries are compared, in order, because a list may be longer than its
// count. A failed ASSERT leaves this helper before it indexes too far, but the calling test
// carries on.
void ExpectItems(const std::vector<TMapItem>& list, int32_t count, std::vector<Cell> expected) {
    ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
    ASSERT_GE(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(list[i].X, expected[i].x) << "item " << i;
        EXPECT_FLOAT_EQ(list[i].Y, 0.0f) << "item " << i;
        EXPECT_FLOAT_EQ(list[i].Z, expected[i].z) << "item " << i;
        EXPECT_EQ(list[i].Tex, expected[i].tex) << "item " << i;
    }
}

TEST_F(LevelFiles, AFullGridOfWallsCoversTheGroundSquareInReadingOrder) {
    ReadLevelOne(dir.Write("Level.dat", Lines(std::string(40, 'R'), 40)));
    // 40 rows of 40 letters. Walls[40] below is therefore the first wall of the second row, and
    // the last one is at -60 + 39 * 6 = 174 on both axes.
    ASSERT_EQ(WallCount, 1600);
    EXPECT_FLOAT_EQ(Walls.front().X, -60.0f);
    EXPECT_FLOAT_EQ(Walls.front().Z, -60.0f);
    EXPECT_FLOAT_EQ(Walls[1].X, -54.0f); // along the row first
    EXPECT_FLOAT_EQ(Walls[40].Z, -54.0f);
    EXPECT_FLOAT_EQ(Walls.back().X, 174.0f);
    EXPECT_FLOAT_EQ(Walls.back().Z, 174.0f);
    EXPECT_EQ(Walls.back().Tex, Material::Muro01);
}

TEST_F(LevelFiles, LevelOneLettersGoToTheirListsAndEverythingElseIsEmpty) {
    // Row 1: R B I P, then characters that are empty cells in level one.
    ReadLevelOne(dir.Write("Level.dat", "RBIP rbip.TVLZ9#\r\n"));
    // Two letters share the wall list and differ by texture: R gives Muro01 and B gives Muro02.
    ExpectItems(Walls, WallCount, {{-60, -60, Material::Muro01}, {-54, -60, Material::Muro02}});
    ExpectItems(Blocks, BlockCount, {{-48, -60, Material::None}});
    ExpectItems(Floors, FloorCount, {{-42, -60, Material::None}});
}

TEST_F(LevelFiles, LevelTwoLettersGoToTheirListsAndEverythingElseIsEmpty) {
    ReadLevelTwo(dir.Write("Level2.dat", "TVLZ tvlz.RBIP\r\n..Z\r\n"));
    ExpectItems(Slabs, SlabCount, {{-60, -60, Material::None}});
    ExpectItems(Rails, RailCount, {{-54, -60, Material::Muro02}});
    // 'L' and 'Z' share one list in reading order, differing only in texture.
    ExpectItems(
        Towers, TowerCount,
        {{-48, -60, Material::Muro02}, {-42, -60, Material::Muro01}, {-48, -54, Material::Muro01}});
    // The RBIP at the end of the first row must add nothing to level one's lists.
    EXPECT_EQ(WallCount, 0);
}

TEST_F(LevelFiles, LineEndsOfEveryKindEndOneRowEach) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR LF", "R\r\n.R\r\n"},    {"LF", "R\n.R\n"},    {"CR", "R\r.R\r"},
        {"no final end", "R\r\n.R"}, {"mixed", "R\r.R\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadLevelOne(dir.Write("Level.dat", c.text));
        // The second R is in column 2 of row 2, so it lands on (-54, -54). If CR LF ended two
        // rows, its Z would be -48.
        ExpectItems(Walls, WallCount, {{-60, -60, Material::Muro01}, {-54, -54, Material::Muro01}});
    }
}

TEST_F(LevelFiles, EmptyLinesAreEmptyRows) {
    // CR LF CR LF is two rows, not three.
    ReadLevelOne(dir.Write("Level.dat", "\r\n\r\nR\r\n"));
    // The R is in the third row: -60 + 2 * 6 = -48.
    ExpectItems(Walls, WallCount, {{-60, -48, Material::Muro01}});
}

TEST_F(LevelFiles, NothingPastTheFortiethColumnOrRowCounts) {
    // The first 40 rows have R only in columns 41 to 44, and rows 41 to 43 are full of R, so a
    // wall appears if either limit fails or a long row spills into the next.
    std::string text = Lines(std::string(40, '.') + "RRRR", 40) + Lines(std::string(40, 'R'), 3);
    ReadLevelOne(dir.Write("Level.dat", text));
    EXPECT_EQ(WallCount, 0);
}

TEST_F(LevelFiles, ShortFilesLeaveTheMissingRowsEmpty) {
    ReadLevelOne(dir.Write("Level.dat", "R" + Lines("", 39)));
    ExpectItems(Walls, WallCount, {{-60, -60, Material::Muro01}});
    // An empty file is valid, and reading it must also clear the wall left by the read before.
    ReadLevelOne(dir.Write("Level.dat", ""));
    EXPECT_EQ(WallCount, 0);
    EXPECT_EQ(BlockCount, 0);
    EXPECT_EQ(FloorCount, 0);
}

TEST_F(LevelFiles, ReadingAgainReplacesTheReadersOwnListsOnly) {
    ReadLevelTwo(dir.Write("Level2.dat", "T\r\n"));
    ReadLevelOne(dir.Write("Level.dat", "RRR\r\n"));
    // B in column 3 is at -48. The three walls of the earlier read must be gone, while the slab
    // from level two stays.
    ReadLevelOne(dir.Write("Level.dat", "..B\r\n"));
    ExpectItems(Walls, WallCount, {{-48, -60, Material::Muro02}});
    EXPECT_EQ(SlabCount, 1);
}

TEST_F(LevelFiles, NulBytesAndBinaryGarbageAreEmptyCells) {
    // The length is passed because a string built from the bare literal would end at the first
    // NUL. P is the sixth byte, so its X is -60 + 5 * 6 = -30.
    std::string text("R\0B\xff\x80P", 6);
    text += "\r\n";
    text += std::string("\0\0\0I", 4);
    ReadLevelOne(dir.Write("Level.dat", text));
    ExpectItems(Walls, WallCount, {{-60, -60, Material::Muro01}, {-48, -60, Material::Muro02}});
    ExpectItems(Floors, FloorCount, {{-30, -60, Material::None}});
    ExpectItems(Blocks, BlockCount, {{-42, -54, Material::None}});
}

TEST_F(LevelFiles, AHugeFileWithNoLineEndsReadsAsOneRow) {
    // 100 MB in one line: only the first 40 characters may matter or be kept.
    std::string path = dir.Path() + "/Level.dat";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string chunk(1 << 20, 'R');
    for (int i = 0; i < 100; ++i)
        std::fwrite(chunk.data(), 1, chunk.size(), file);
    // Closing flushes the buffered bytes, so it has to come before the read.
    std::fclose(file);

    ReadLevelOne(path);
    EXPECT_EQ(WallCount, 40);
    EXPECT_FLOAT_EQ(Walls.back().X, 174.0f);
    EXPECT_FLOAT_EQ(Walls.back().Z, -60.0f);
}

TEST_F(LevelFiles, AMissingFileThrowsAnErrorNamingTheFileAndTheCause) {
    std::string path = dir.Path() + "/Level.dat";
    try {
        ReadLevelOne(path);
        // FAIL returns from the test when nothing was thrown. The catch is written out so that the
        // message can be checked too.
        FAIL() << "no error for a missing file";
    } catch (const LevelFileError& error) {
        EXPECT_EQ(std::string(error.what()), path + ": File not found");
    }
    EXPECT_THROW(ReadLevelTwo(dir.Path() + "/Level2.dat"), LevelFileError);
}

TEST_F(LevelFiles, AFolderInPlaceOfTheFileThrowsToo) {
    EXPECT_THROW(ReadLevelOne(dir.Path()), LevelFileError);
}

// The fuzzer reads level text from memory: it must see what the file reader sees.
TEST_F(LevelFiles, TextInMemoryReadsAsTheSameTextInAFile) {
    // These cover letters of both levels, mixed line ends, a grid too wide and too tall, and bytes
    // that are no letters.
    const std::string texts[] = {
        "RBIP\r\n.TVLZ\r\n",
        "R\rB\nI\r\nP",
        Lines(std::string(45, 'B'), 42, "\n"),
        std::string("R\0\r\r\nL\xffZ", 9),
    };
    for (const std::string& text : texts) {
        ReadLevelOne(dir.Write("Level.dat", text));
        ReadLevelTwo(dir.Write("Level2.dat", text));
        // Copies, since ResetWorld below empties the lists they are compared with.
        const std::vector<TMapItem> walls(Walls.begin(), Walls.begin() + WallCount);
        const std::vector<TMapItem> towers(Towers.begin(), Towers.begin() + TowerCount);
        const int32_t counts[] = {WallCount, BlockCount, FloorCount,
                                  SlabCount, RailCount,  TowerCount};
        // The scans must start from empty lists, or the items read from the files could hide a
        // difference.
        ResetWorld();
        ScanLevelText(text.data(), text.size(), AddLevelOneCell);
        ScanLevelText(text.data(), text.size(), AddLevelTwoCell);
        const int32_t scanned[] = {WallCount, BlockCount, FloorCount,
                                   SlabCount, RailCount,  TowerCount};
        EXPECT_TRUE(std::equal(std::begin(counts), std::end(counts), std::begin(scanned)));
        ASSERT_EQ(walls.size(), static_cast<size_t>(WallCount));
        for (size_t i = 0; i < walls.size(); ++i) {
            // Compared exactly, as both ways should compute the same floats.
            EXPECT_EQ(Walls[i].X, walls[i].X);
            EXPECT_EQ(Walls[i].Z, walls[i].Z);
            EXPECT_EQ(Walls[i].Tex, walls[i].Tex);
        }
        ASSERT_EQ(towers.size(), static_cast<size_t>(TowerCount));
        for (size_t i = 0; i < towers.size(); ++i)
            EXPECT_EQ(Towers[i].Tex, towers[i].Tex);
    }
}

TEST(PlaceViewer, PutsTheEyeOnTheCellCentreAtHeightZero) {
    // Columns and rows count from 1. Row 19 is centred on -60 + 18 * 6 = 48, so PosZ is -48.
    struct Case {
        int column, row;
        float posX, posZ;
    } cases[] = {{1, 1, 60, 60}, {40, 40, -174, -174}, {40, 19, -174, -48}};
    for (const Case& c : cases) {
        // A height other than zero shows that PlaceViewer sets it.
        PosY = 5;
        PlaceViewer(c.column, c.row);
        EXPECT_FLOAT_EQ(PosX, c.posX);
        EXPECT_FLOAT_EQ(PosZ, c.posZ);
        EXPECT_FLOAT_EQ(PosY, 0.0f);
        // The eye is the negated translation: on the centre of that cell.
        EXPECT_FLOAT_EQ(-PosX, CellX(c.column));
        EXPECT_FLOAT_EQ(-PosZ, CellZ(c.row));
    }
    // This test has no fixture to restore the globals it changed.
    ResetWorld();
}

} // namespace
