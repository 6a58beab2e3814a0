// The game's shipped data: the pictures load at start-up, the sky
// faces meet without seams, the repeated pictures tile, and the two levels
// make a walkable place.
#include "game/GameRuntime.h"
#include "gfx/Materials.h"
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "tests/support/GLTest.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

// ---- Start-up -----------------------------------------------------------------

// Runs the start-up texture loads in a chosen working directory, as the game
// resolves its Data/ paths against it.
class StartupTextures : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        savedDirectory = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(savedDirectory);
        GLTest::TearDown();
    }
    std::filesystem::path savedDirectory;
};

// The program's own table of start-up pictures (gfx/Materials): the sky faces
// are magnified without blending, every other picture with it.
static GLint MagnificationOf(const StartupTexture& entry) {
    return entry.nearest ? GL_NEAREST : GL_LINEAR;
}

TEST_F(StartupTextures, ReportsEveryMissingPictureInTableOrderAndCarriesOn) {
    TempDir empty;
    std::filesystem::current_path(empty.Path());
    LoadStartupTextures();
    std::vector<std::string> expected;
    for (const StartupTexture& entry : kStartupTextures) {
        expected.push_back(std::string("BMP Unit|Couldn't load JPG - \"") + entry.path + "\"");
        EXPECT_EQ(*entry.slot, 0u) << entry.path;
    }
    EXPECT_EQ(RecordedMessageBoxes(), expected);
}

TEST_F(StartupTextures, LoadsEveryShippedPictureWithItsFilter) {
    std::filesystem::current_path(std::filesystem::path(ShippedDataDir()).parent_path());
    LoadStartupTextures();
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    std::vector<uint32_t> names;
    for (const StartupTexture& entry : kStartupTextures) {
        SCOPED_TRACE(entry.path);
        ASSERT_NE(*entry.slot, 0u);
        EXPECT_TRUE(std::find(names.begin(), names.end(), *entry.slot) == names.end());
        names.push_back(*entry.slot);
        glBindTexture(GL_TEXTURE_2D, *entry.slot);
        GLint magnification = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
        EXPECT_EQ(magnification, MagnificationOf(entry));
    }
}

// ---- The pictures ---------------------------------------------------------------

static DecodedPicture LoadShipped(const std::string& name) {
    DecodedPicture picture;
    std::string error;
    EXPECT_TRUE(DecodeJpegFile(ShippedDataDir() + "/" + name, kMaxPictureSide, picture, error))
        << name << ": " << error;
    return picture;
}

static const uint8_t* PixelAt(const DecodedPicture& picture, uint32_t x, uint32_t y) {
    return &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
}

TEST(ShippedPictures, AreSquareAndSizedSoThatNothingIsRescaled) {
    for (const StartupTexture& entry : kStartupTextures) {
        const std::string name = std::string(entry.path).substr(5);
        const DecodedPicture picture = LoadShipped(name);
        EXPECT_TRUE(picture.width == 256 || picture.width == 512) << name;
        EXPECT_EQ(picture.width, picture.height) << name;
    }
}

// One line of texels along an edge of a sky face, read from one corner to the other.
struct SkyEdge {
    const char* face;
    enum Side { Left, Right, Top, Bottom } side;
    bool reversed; // read right-to-left or bottom-to-top
};

static std::vector<int> EdgeSamples(const DecodedPicture& picture, const SkyEdge& edge) {
    std::vector<int> samples;
    const uint32_t n = picture.width, last = n - 1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = edge.reversed ? last - i : i;
        uint32_t x = 0, y = 0;
        switch (edge.side) {
        case SkyEdge::Left:
            x = 0, y = k;
            break;
        case SkyEdge::Right:
            x = last, y = k;
            break;
        case SkyEdge::Top:
            x = k, y = 0;
            break;
        case SkyEdge::Bottom:
            x = k, y = last;
            break;
        }
        const uint8_t* p = PixelAt(picture, x, y);
        samples.insert(samples.end(), p, p + 3);
    }
    return samples;
}

static double MeanDifference(const std::vector<int>& a, const std::vector<int>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

TEST(ShippedPictures, SkyFacesMeetWithoutSeams) {
    // Where the drawn faces touch: FR on z = -5, BK on z = +5, LF on x = +5,
    // RT on x = -5, UP on y = +5, each with its own run of s and t.
    struct Seam {
        SkyEdge a, b;
    };
    const Seam seams[] = {
        {{"FR", SkyEdge::Right, false}, {"LF", SkyEdge::Left, false}},
        {{"LF", SkyEdge::Right, false}, {"BK", SkyEdge::Left, false}},
        {{"BK", SkyEdge::Right, false}, {"RT", SkyEdge::Left, false}},
        {{"RT", SkyEdge::Right, false}, {"FR", SkyEdge::Left, false}},
        {{"FR", SkyEdge::Top, false}, {"UP", SkyEdge::Right, true}},
        {{"BK", SkyEdge::Top, false}, {"UP", SkyEdge::Left, false}},
        {{"LF", SkyEdge::Top, false}, {"UP", SkyEdge::Top, true}},
        {{"RT", SkyEdge::Top, false}, {"UP", SkyEdge::Bottom, false}},
    };
    std::map<std::string, DecodedPicture> faces;
    for (const char* face : {"FR", "BK", "LF", "RT", "UP"})
        faces[face] = LoadShipped(std::string(face) + ".jpg");
    for (const Seam& seam : seams) {
        SCOPED_TRACE(std::string(seam.a.face) + " meets " + seam.b.face);
        const std::vector<int> a = EdgeSamples(faces[seam.a.face], seam.a);
        const std::vector<int> b = EdgeSamples(faces[seam.b.face], seam.b);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_LT(MeanDifference(a, b), 3.0);
        // The same edge read the wrong way round must not match: the sky has
        // enough detail along every edge for this check to mean something.
        SkyEdge flipped = seam.b;
        flipped.reversed = !flipped.reversed;
        EXPECT_GT(MeanDifference(a, EdgeSamples(faces[seam.b.face], flipped)), 6.0);
    }
}

// Mean difference between neighbouring columns: across the wrap-around seam,
// and the 97th percentile of those inside the picture (mortar and tile joints
// make some inside steps large; a seam must look like one of them at most).
struct SeamFigures {
    double seam, inside;
};

static SeamFigures ColumnSeam(const DecodedPicture& picture) {
    auto columnStep = [&](uint32_t x0, uint32_t x1) {
        double sum = 0;
        for (uint32_t y = 0; y < picture.height; ++y)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(PixelAt(picture, x0, y)[c] - PixelAt(picture, x1, y)[c]);
        return sum / (picture.height * 3);
    };
    std::vector<double> inside;
    for (uint32_t x = 0; x + 1 < picture.width; ++x)
        inside.push_back(columnStep(x, x + 1));
    std::sort(inside.begin(), inside.end());
    return {columnStep(picture.width - 1, 0), inside[inside.size() * 97 / 100]};
}

static DecodedPicture Transposed(const DecodedPicture& picture) {
    DecodedPicture turned{picture.height, picture.width, picture.rgb};
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            std::copy_n(PixelAt(picture, x, y), 3, &turned.rgb[(x * turned.width + y) * 3]);
    return turned;
}

TEST(ShippedPictures, RepeatedPicturesTileWithoutASeam) {
    struct Repeat {
        const char* file;
        bool down; // also repeats downwards (the fence is stretched once over its height)
    };
    const Repeat repeats[] = {
        {"muro01.jpg", true}, {"muro02.jpg", true}, {"muro.jpg", false},
        {"DN.jpg", true},     {"piso01.jpg", true},
    };
    for (const Repeat& repeat : repeats) {
        const DecodedPicture picture = LoadShipped(repeat.file);
        const SeamFigures across = ColumnSeam(picture);
        EXPECT_LE(across.seam, across.inside + 2) << repeat.file << " across";
        if (repeat.down) {
            const SeamFigures down = ColumnSeam(Transposed(picture));
            EXPECT_LE(down.seam, down.inside + 2) << repeat.file << " down";
        }
    }
}

// ---- The levels -----------------------------------------------------------------

TEST(ShippedLevels, AreFortyLinesOfFortyCellsEndingInCrLf) {
    for (const char* name : {"Level.dat", "Level2.dat"}) {
        std::ifstream in(ShippedDataDir() + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(text.size(), 40u * 42u) << name;
        for (int row = 0; row < 40; ++row) {
            EXPECT_EQ(text.substr(row * 42 + 40, 2), "\r\n") << name << " row " << row + 1;
            EXPECT_EQ(text.substr(row * 42, 40).find_first_of("\r\n"), std::string::npos);
        }
    }
}

using Grid = std::vector<std::string>; // [row - 1][column - 1]

static Grid ReadGrid(const std::string& name) {
    Grid grid(kLevelRows, std::string(kLevelColumns, '.'));
    ReadLevelGrid(ShippedDataDir() + "/" + name,
                  [&](int column, int row, char letter) { grid[row - 1][column - 1] = letter; });
    return grid;
}

static bool Solid(char letter) {
    return letter == 'R' || letter == 'B' || letter == 'I';
}

TEST(ShippedLevels, UseEveryKindOfItem) {
    ResetWorldState();
    ReadLevelOne(ShippedDataDir() + "/Level.dat");
    ReadLevelTwo(ShippedDataDir() + "/Level2.dat");
    EXPECT_GT(WallCount, 0);
    EXPECT_GT(BlockCount, 0);
    EXPECT_GT(FloorCount, 0);
    EXPECT_GT(SlabCount, 0);
    EXPECT_GT(RailCount, 0);
    EXPECT_GT(TowerCount, 0);
    const Grid two = ReadGrid("Level2.dat");
    int brickTowers = 0, stoneTowers = 0;
    for (const std::string& line : two) {
        brickTowers += std::count(line.begin(), line.end(), 'Z');
        stoneTowers += std::count(line.begin(), line.end(), 'L');
    }
    EXPECT_GT(brickTowers, 0);
    EXPECT_GT(stoneTowers, 0);
    ResetWorldState();
}

TEST(ShippedLevels, EveryOpenCellCanBeReachedOnFootFromTheStart) {
    ResetWorldState();
    ReadLevelOne(ShippedDataDir() + "/Level.dat");
    const Grid one = ReadGrid("Level.dat");
    // The grid and the game's own collision agree on which cells are free.
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column) {
            PlaceViewer(column, row);
            ASSERT_EQ(HitsObstacle(-1), Solid(one[row - 1][column - 1]))
                << "cell " << column << "," << row;
        }
    ASSERT_FALSE(Solid(one[kStartRow - 1][kStartColumn - 1])) << "the start cell is blocked";

    // Side-by-side free cells can be walked between (the viewer fits the 4.6
    // units left between two walls); corners alone cannot be passed.
    std::vector<std::vector<bool>> reached(kLevelRows, std::vector<bool>(kLevelColumns, false));
    std::deque<std::pair<int, int>> queue{{kStartColumn, kStartRow}};
    reached[kStartRow - 1][kStartColumn - 1] = true;
    while (!queue.empty()) {
        const auto [column, row] = queue.front();
        queue.pop_front();
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int c = column + step[0], r = row + step[1];
            if (c < 1 || r < 1 || c > kLevelColumns || r > kLevelRows || reached[r - 1][c - 1] ||
                Solid(one[r - 1][c - 1]))
                continue;
            reached[r - 1][c - 1] = true;
            queue.push_back({c, r});
        }
    }
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column)
            EXPECT_TRUE(reached[row - 1][column - 1] || Solid(one[row - 1][column - 1]))
                << "cell " << column << "," << row << " cannot be reached";
    ResetWorldState();
}

TEST(ShippedLevels, InvisibleBlocksStayInsideBuildings) {
    // An invisible block beside open ground would show as a hole in a wall.
    const Grid one = ReadGrid("Level.dat");
    for (int row = 1; row <= kLevelRows; ++row)
        for (int column = 1; column <= kLevelColumns; ++column) {
            if (one[row - 1][column - 1] != 'I')
                continue;
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : steps) {
                const int c = column + step[0], r = row + step[1];
                if (c < 1 || r < 1 || c > kLevelColumns || r > kLevelRows)
                    continue;
                EXPECT_TRUE(Solid(one[r - 1][c - 1]))
                    << "block " << column << "," << row << " borders open cell " << c << "," << r;
            }
        }
}
