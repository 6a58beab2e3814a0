// The world drawn from its vertex buffers shows the same picture as the shape
// by shape reference, from many places and view angles, on the shipped levels
// and on the fullest level the files allow; and the lists keep clear of the
// font's and follow the levels when they are read again.
#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Materials.h"
#include "gfx/WorldLists.h"
#include "offscreen/DataFolders.h"
#include "tests/support/Scene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

namespace {

// Real pictures and levels: the start-up's textures come from Data/ under
// the working directory.
class WorldListsTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        startFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ShippedDataDir()).parent_path());
        full_.Write("Level.dat", UniformLevel('R'));
        full_.Write("Level2.dat", UniformLevel('L'));
    }
    void TearDown() override {
        SetWorldDrawing(WorldDrawing::Chunks);
        SetOneCallPools(true);
        std::filesystem::current_path(startFolder_);
        GLTest::TearDown();
    }

    // The frame drawn one way, as RGBA bytes.
    std::vector<uint8_t> FrameDrawn(WorldDrawing way) {
        SetWorldDrawing(way);
        BuildWorldLists();
        RenderFrame();
        return gl->Frame();
    }

    // Pixels with a channel more than one level apart.
    static int PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int apart = 0;
        for (size_t n = 0; n + 3 < a.size(); n += 4)
            for (size_t channel = 0; channel < 3; ++channel)
                if (std::abs(a[n + channel] - b[n + channel]) > 1) {
                    ++apart;
                    break;
                }
        return apart;
    }

    TempDir full_; // every ground cell a wall, every upper cell a tower
    std::filesystem::path startFolder_;
};

// A handful of the 307200: where two surfaces meet, the 16-bit depth buffer
// can hold equal values for both, and the one drawn first keeps the pixel.
// The lists keep the reference's order between touching shapes within a
// chunk, but not across the chunks' borders, and place the shapes in world
// coordinates rather than by a matrix each, which rounds differently.
constexpr int kHandful = 150;

struct View {
    int column, row;
    float yaw, pitch, height;
    int width = 640, height_px = 480;
};
// On the all-walls level every view stands inside a wall cell, whose own
// faces turn their backs to the eye: what it sees is the neighbours' faces,
// and everything behind them is left out of the frame.
const View kViews[] = {
    {40, 19, 0.0f, 0.0f, 0.0f},     // the start
    {40, 19, 270.0f, 0.0f, 0.0f},   // across the whole town
    {40, 19, 300.0f, -25.0f, 0.0f}, // up at the towers
    {20, 20, 45.0f, -20.0f, 0.0f},
    {20, 20, 135.0f, 10.0f, 0.0f},
    {20, 20, 225.0f, 0.0f, 10.0f}, // between storeys
    {5, 35, 300.0f, 5.0f, 0.0f},
    {12, 8, 90.0f, -60.0f, 2.0f},
    {30, 30, 180.0f, 0.0f, 20.0f},
    {20, 20, 10.0f, 50.0f, 30.0f},   // above the towers, looking down
    {1, 1, 45.0f, 30.0f, 60.0f},     // the whole world from a corner
    {40, 40, 225.0f, 89.0f, 100.0f}, // straight down from high up
    // Hidden and half-hidden parts of the town, from all over it.
    {33, 12, 315.0f, 0.0f, 0.0f}, // diagonally down a street
    {26, 27, 135.0f, 0.0f, 0.0f},
    {8, 16, 225.0f, -5.0f, 0.0f},
    {15, 36, 45.0f, 0.0f, 0.0f},
    {36, 33, 90.0f, -89.0f, 0.0f}, // straight up
    {24, 9, 0.0f, 89.0f, 0.0f},    // straight down at the feet
    {18, 24, 200.0f, -40.0f, 4.0f},
    {10, 22, 160.0f, 0.0f, 8.0f}, // on a storey, past the slabs' edges
    {28, 6, 70.0f, 15.0f, 14.0f},
    // Inside a lone wall cell, whose faces turn their backs to the eye and
    // hide nothing of the town beyond them.
    {13, 12, 0.0f, 0.0f, 0.0f},
    {13, 12, 135.0f, -10.0f, 0.0f},
    {11, 15, 270.0f, 5.0f, 0.0f},
    // At the fence, along it and out at the world.
    {1, 20, 90.0f, 0.0f, 0.0f},
    {20, 1, 0.0f, 0.0f, 0.0f},
    {40, 20, 180.0f, -10.0f, 0.0f},
    {39, 2, 315.0f, 0.0f, 0.0f},
    // The larger size: the same rules at other pixel edges.
    {40, 19, 0.0f, 0.0f, 0.0f, 1024, 768},
    {20, 20, 45.0f, -20.0f, 0.0f, 1024, 768},
    {33, 12, 315.0f, 0.0f, 0.0f, 1024, 768},
    {18, 24, 200.0f, -40.0f, 4.0f, 1024, 768},
};

// Under the sanitizers the software renderer is some thirty times slower: a
// sample of the views still runs every path, the whole table takes minutes.
#ifdef TOLVARA_SANITIZED
constexpr size_t kViewStride = 8;
#else
constexpr size_t kViewStride = 1;
#endif

TEST_F(WorldListsTest, ChunksAndOneListShowTheReferencePicture) {
    const std::string folders[] = {ShippedDataDir(), full_.Path()};
    for (const std::string& folder : folders) {
        int width = 0;
        for (size_t index = 0; index < std::size(kViews); index += kViewStride) {
            const View& v = kViews[index];
            SCOPED_TRACE(testing::Message()
                         << folder << ", cell " << v.column << "," << v.row << " yaw " << v.yaw
                         << " pitch " << v.pitch << " height " << v.height << ", " << v.width << "x"
                         << v.height_px);
            if (v.width != width) { // a context of the view's size, the scene loaded into it
                width = v.width;
                gl.reset();
                gl = std::make_unique<OffscreenGL>(v.width, v.height_px);
                SizeWindow(v.width, v.height_px);
                LoadSceneWithLevels(folder);
                ASSERT_TRUE(RecordedMessageBoxes().empty());
            }
            PlaceViewer(v.column, v.row);
            Yaw = v.yaw;
            Pitch = v.pitch;
            PosY = -v.height;
            const std::vector<uint8_t> reference = FrameDrawn(WorldDrawing::ShapeByShape);
            EXPECT_LE(PixelsApart(FrameDrawn(WorldDrawing::Chunks), reference), kHandful);
            EXPECT_LE(PixelsApart(FrameDrawn(WorldDrawing::OneList), reference), kHandful);
        }
    }
}

// The chunks in view drawn in one call, each face sampling its texture by
// slot, show the very picture of a draw a texture; and a town with a picture
// that did not load (its faces in the colour alone) goes back to a draw a
// texture rather than sampling nothing.
TEST_F(WorldListsTest, TheChunksInViewAreOneDrawShowingWhatADrawATextureShows) {
    LoadSceneWithLevels(ShippedDataDir());
    for (size_t index : {0, 1, 2, 3, 12, 19}) {
        const View& v = kViews[index];
        SCOPED_TRACE(testing::Message() << "cell " << v.column << "," << v.row << " yaw " << v.yaw);
        PlaceViewer(v.column, v.row);
        Yaw = v.yaw;
        Pitch = v.pitch;
        PosY = -v.height;
        SetOneCallPools(false);
        const std::vector<uint8_t> aTexture = FrameDrawn(WorldDrawing::Chunks);
        EXPECT_GT(LastChunkDrawCalls(), 2u);
        SetOneCallPools(true);
        EXPECT_EQ(PixelsApart(FrameDrawn(WorldDrawing::Chunks), aTexture), 0);
        EXPECT_EQ(LastChunkDrawCalls(), 1u);
    }

    PlaceViewer(40, 19);
    Yaw = 0.0f;
    Pitch = 0.0f;
    PosY = 0.0f;
    const uint32_t floors = TexPiso01;
    TexPiso01 = 0;
    const std::vector<uint8_t> reference = FrameDrawn(WorldDrawing::ShapeByShape);
    EXPECT_LE(PixelsApart(FrameDrawn(WorldDrawing::Chunks), reference), kHandful);
    EXPECT_GT(LastChunkDrawCalls(), 1u);
    TexPiso01 = floors;
}

TEST_F(WorldListsTest, TheSkyDrawnBehindTheWorldIsTheSkyDrawnFirst) {
    // Nothing but the ground, the fence, the minimap's arrow and the sky: the
    // reference draws the sky first, the lists draw it last into the pixels
    // nothing else took, and not one pixel may differ. The far corners of the
    // square lie beyond the far plane, so the sky shows below the horizon there.
    TempDir empty;
    empty.Write("Level.dat", UniformLevel('.'));
    empty.Write("Level2.dat", UniformLevel('.'));
    LoadSceneWithLevels(empty.Path());
    struct SkyView {
        int column, row;
        float yaw, pitch, height;
    };
    const SkyView views[] = {
        {40, 19, 0.0f, 0.0f, 0.0f},     // the start, the fence close by
        {1, 1, 135.0f, 0.0f, 0.0f},     // to the far corner, past the far plane
        {1, 1, 135.0f, 3.0f, 0.0f},     // the same, a little down
        {20, 20, 60.0f, -89.0f, 0.0f},  // straight up
        {20, 20, 200.0f, 89.0f, 90.0f}, // straight down from high up
        {40, 40, 300.0f, 20.0f, 40.0f}, // over the fence
    };
    for (const SkyView& v : views) {
        SCOPED_TRACE(testing::Message() << "cell " << v.column << "," << v.row << " yaw " << v.yaw
                                        << " pitch " << v.pitch << " height " << v.height);
        PlaceViewer(v.column, v.row);
        Yaw = v.yaw;
        Pitch = v.pitch;
        PosY = -v.height;
        const std::vector<uint8_t> reference = FrameDrawn(WorldDrawing::ShapeByShape);
        EXPECT_EQ(PixelsApart(FrameDrawn(WorldDrawing::Chunks), reference), 0);
        EXPECT_EQ(PixelsApart(FrameDrawn(WorldDrawing::OneList), reference), 0);
    }
}

TEST_F(WorldListsTest, TheFontMadeAfterTheWorldLeavesTheWorldWhole) {
    // Built before any font exists, the world's buffers are its own: the
    // font's texture made after them takes none of their names.
    LoadSceneWithLevels(ShippedDataDir());
    PlaceViewer(20, 20);
    Yaw = 45.0f;
    const std::vector<uint8_t> before = FrameDrawn(WorldDrawing::Chunks);
    CreateFontLists();
    ASSERT_NE(GlyphAtlasTexture(), 0u);
    RenderFrame();
    std::vector<uint8_t> after = gl->Frame();
    FreeFontLists();
    // The credit line is drawn now; compare below the top rows it takes.
    const size_t rowBytes = 640 * 4;
    const size_t belowText = 40 * rowBytes;
    EXPECT_EQ(PixelsApart(std::vector<uint8_t>(before.begin() + belowText, before.end()),
                          std::vector<uint8_t>(after.begin() + belowText, after.end())),
              0);
}

TEST_F(WorldListsTest, ReadingTheLevelsAgainAndRebuildingShowsTheNewWorld) {
    // From the start facing -Z along the east side: open street ahead.
    LoadSceneWithLevels(ShippedDataDir());
    PlaceViewer(20, 20);
    Yaw = 0.0f;
    Pitch = 0.0f;
    const std::vector<uint8_t> shipped = FrameDrawn(WorldDrawing::Chunks);
    ReadLevelOne(full_.Path() + "/Level.dat");
    ReadLevelTwo(full_.Path() + "/Level2.dat");
    const size_t builtBefore = ChunkMeshesBuilt();
    BuildWorldLists();
    // F5's rebuild: every chunk of a full world, 5 x 5 columns of 5 layers, once.
    EXPECT_EQ(ChunkMeshesBuilt() - builtBefore, 125u);
    RenderFrame();
    const std::vector<uint8_t> rebuilt = gl->Frame();
    // Walls all round: the wall ahead fills the middle of the frame.
    EXPECT_GT(PixelsApart(shipped, rebuilt), 640 * 480 / 4);
    SetWorldDrawing(WorldDrawing::ShapeByShape);
    RenderFrame();
    EXPECT_LE(PixelsApart(gl->Frame(), rebuilt), kHandful);
}

// One cell changed and only its chunks compiled again: the very picture of
// the whole world built again, at the cell and around it, for walls added
// and taken away on the ground storey and towers on the storeys above, at
// chunk corners and edges too.
TEST_F(WorldListsTest, RebuildingOnlyTheChangedCellsChunksShowsTheWholeRebuildsPicture) {
    LoadSceneWithLevels(ShippedDataDir());
    struct Change {
        int column, row;
        bool upper; // a tower on Level2.dat's cell, else a wall on Level.dat's
        bool add;   // else the first item on that cell goes
    };
    const Change changes[] = {
        {38, 17, false, true}, {2, 2, false, false}, {9, 9, true, true},
        {8, 8, false, true},   {40, 40, true, true}, {28, 4, false, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(testing::Message()
                     << change.column << "," << change.row << (change.upper ? " upper" : " ground")
                     << (change.add ? " added" : " removed"));
        std::vector<TMapItem>& list = change.upper ? Towers : Walls;
        int32_t& count = change.upper ? TowerCount : WallCount;
        if (change.add) {
            AppendItem(list, count,
                       TMapItem{CellX(change.column), 0.0f, CellZ(change.row), Material::Muro01});
        } else {
            auto at = std::find_if(list.begin(), list.begin() + count, [&](const TMapItem& item) {
                return item.X == CellX(change.column) && item.Z == CellZ(change.row);
            });
            ASSERT_NE(at, list.begin() + count) << "the shipped level has an item there";
            list.erase(at);
            --count;
        }
        const size_t builtBefore = ChunkMeshesBuilt();
        RebuildWorldListsAt(change.column, change.row, !change.upper, change.upper);
        // Only the chunks of the cell's column that hold anything: the ground
        // storey's one, or the four storeys above it.
        EXPECT_EQ(ChunkMeshesBuilt() - builtBefore, change.upper ? 4u : 1u);
        // Two cells off, looking at the cell from the south and from above.
        for (float pitch : {10.0f, 60.0f}) {
            PlaceViewer(change.column, std::min(change.row + 2, 40));
            Yaw = change.row + 2 > 40 ? 180.0f : 0.0f;
            Pitch = pitch;
            PosY = pitch > 30.0f ? -20.0f : 0.0f;
            RenderFrame();
            const std::vector<uint8_t> partly = gl->Frame();
            const std::vector<uint8_t> whole = FrameDrawn(WorldDrawing::Chunks);
            EXPECT_EQ(PixelsApart(partly, whole), 0) << "pitch " << pitch;
            EXPECT_LE(PixelsApart(whole, FrameDrawn(WorldDrawing::ShapeByShape)), kHandful);
            SetWorldDrawing(WorldDrawing::Chunks);
            BuildWorldLists();
        }
    }
}

} // namespace
