// Edit mode through the game window's message handler: F2, aiming, placing
// and clearing with the mouse and the keys, the refusals, undo, the storeys
// above, and what the next frame shows: the new wall in the world and on
// the minimap, the target's outline, the bottom line.
#include "edit/EditMode.h"
#include "gfx/DrawingLayer.h"
#include "gfx/EditOutline.h"
#include "gfx/Projection.h"
#include "gfx/FontUnit.h"
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "platform/Platform.h"
#include "tests/support/Scene.h"
#include "tests/support/KeyPresses.h"
#include "world/Grid.h"
#include "world/LevelText.h"
#include "world/Viewer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr int kF2 = 113, kTab = 9, kEnter = 13, kDelete = 46;

// The levels in Data/ of a folder of its own, which the test works in.
class EditModeTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        std::filesystem::create_directory("Data");
    }
    void TearDown() override {
        std::filesystem::current_path(saved_);
        SceneTest::TearDown();
    }

    // Writes the two level files and starts the world from them, as the game
    // does, the eye on the start cell.
    void StartWith(const std::string& levelOne, const std::string& levelTwo) {
        dir_.Write("Data/Level.dat", levelOne);
        dir_.Write("Data/Level2.dat", levelTwo);
        ReadLevelOne("Data/Level.dat");
        ReadLevelTwo("Data/Level2.dat");
        BuildWorldLists();
        PlaceViewer(kStartColumn, kStartRow);
    }

    static void Click(int button) {
        GameWndProc(MouseButtonMessage(MessageKind::MouseDown, button));
        GameWndProc(MouseButtonMessage(MessageKind::MouseUp, button));
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // How many pixels of the frame are the outline's yellow.
    int YellowPixels() const {
        int count = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                count += Near(Pixel(x, y), 255, 255, 0, 40);
        return count;
    }
    // Whether a pixel within one of (x, y) is the outline's yellow.
    bool YellowNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Near(Pixel(x + dx, y + dy), 255, 255, 0, 40))
                    return true;
        return false;
    }

    TempDir dir_;
    std::filesystem::path saved_;
};

// The minimap draws a wall of cell (column, row) at this pixel from the top left.
int MapX(int column) {
    return 63 + static_cast<int>(CellX(column));
}
int MapY(int row) {
    return 63 + static_cast<int>(CellZ(row));
}
constexpr Colour kMapGrey{204, 204, 204};

TEST_F(EditModeTest, AWallPlacedWithTheMouseShowsInTheNextFrameAndOnTheMapAndUndoTakesItAway) {
    StartWith(UniformLevel('.'), UniformLevel('.'));
    Pitch = 14.0f; // the ground two cells ahead: cell (40, 17)
    Frame();
    ASSERT_TRUE(Shows(Centre(), kGround));
    EXPECT_EQ(YellowPixels(), 0) << "no outline before F2";

    TapKey(kF2);
    ASSERT_TRUE(EditModeOn());
    RenderFrame();
    EXPECT_GT(YellowPixels(), 100) << "the target cell is outlined in the world";
    EXPECT_TRUE(YellowNear(MapX(40) + 4, MapY(17))) << "and on the minimap";
    EXPECT_FALSE(Shows(Pixel(MapX(40), MapY(17)), kMapGrey));

    TapKey('1'); // R wall
    Click(kMouseButtonLeft);
    ASSERT_EQ(WallCount, 1);
    EXPECT_FLOAT_EQ(Walls[0].X, CellX(40));
    EXPECT_FLOAT_EQ(Walls[0].Z, CellZ(17));
    RenderFrame(); // no BuildWorldLists: the edit rebuilt what it touched
    EXPECT_TRUE(Shows(Centre(), kMuro01)) << "the wall stands where the ground was";
    EXPECT_TRUE(Shows(Pixel(MapX(40), MapY(17)), kMapGrey)) << "and is on the minimap";
    EXPECT_NE(EditStatusLine(640).find("unsaved"), std::string::npos) << EditStatusLine(640);
    EXPECT_TRUE(HitsObstacle(-1) == false);
    // F5 would throw the edit away: it waits, and says so.
    testing::internal::CaptureStderr();
    TapKey(116);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(WallCount, 1);
    EXPECT_NE(EditMessageLine(640).find("F5: not read again"), std::string::npos);

    // The target is now the wall's face; the wall goes, the ground is back.
    Click(kMouseButtonRight);
    EXPECT_EQ(WallCount, 0);
    RenderFrame();
    EXPECT_TRUE(Shows(Centre(), kGround));

    // Undo brings the wall back, undo again takes it away; then nothing more.
    TapWithControl('Z');
    EXPECT_EQ(WallCount, 1);
    RenderFrame();
    EXPECT_TRUE(Shows(Centre(), kMuro01));
    TapWithControl('Z');
    EXPECT_EQ(WallCount, 0);
    RenderFrame();
    EXPECT_TRUE(Shows(Centre(), kGround));
    EXPECT_FALSE(Shows(Pixel(MapX(40), MapY(17)), kMapGrey));
    EXPECT_NE(EditStatusLine(640).find("saved"), std::string::npos);
    EXPECT_EQ(EditStatusLine(640).find("unsaved"), std::string::npos) << EditStatusLine(640);
    TapWithControl('Z');
    EXPECT_EQ(WallCount, 0);
    EXPECT_NE(EditMessageLine(640).find("nothing to undo"), std::string::npos);

    // A wall cleared, the viewer steps into its cell: undo waits until they leave.
    Click(kMouseButtonLeft);
    Click(kMouseButtonRight);
    PlaceViewer(40, 17);
    TapWithControl('Z');
    EXPECT_EQ(WallCount, 0);
    EXPECT_NE(EditMessageLine(640).find("where you stand"), std::string::npos);
    PlaceViewer(kStartColumn, kStartRow);
    TapWithControl('Z');
    EXPECT_EQ(WallCount, 1);
    TapWithControl('Z');
    EXPECT_EQ(WallCount, 0);

    // F2 again: the outline goes, the world stays as edited; nothing was saved.
    TapKey(kF2);
    RenderFrame();
    EXPECT_EQ(YellowPixels(), 0);
    EXPECT_EQ(Read("Data/Level.dat"), UniformLevel('.'));
}

TEST_F(EditModeTest, KeysChooseThePieceEnterPlacesInFrontOfAFaceAndDeleteClears) {
    // A B wall three cells ahead of the start cell.
    LevelCells cells = CellsOfLevelText(UniformLevel('.'));
    cells.Set(40, 16, 'B');
    StartWith(WriteLevelCells(UniformLevel('.'), cells), UniformLevel('.'));
    TapKey(kF2);
    TapKey('3'); // an invisible block, in front of the face hit: cell (40, 17)
    TapKey(kEnter);
    ASSERT_EQ(BlockCount, 1);
    EXPECT_FLOAT_EQ(Blocks[0].Z, CellZ(17));
    EXPECT_EQ(WallCount, 1);
    EXPECT_NE(EditStatusLine(640).find("cell 40,17"), std::string::npos) << EditStatusLine(640);

    // Delete clears the cell hit: the block's cell now stops the ray.
    TapKey(kDelete);
    EXPECT_EQ(BlockCount, 0);
    TapKey(kDelete);
    EXPECT_EQ(WallCount, 0) << "then the wall behind it";
    TapKey(kDelete);
    EXPECT_NE(EditMessageLine(640).find("nothing in aim"), std::string::npos)
        << EditMessageLine(640);

    // A floor tile with 4, the ground one cell ahead; the digits do nothing
    // outside edit mode.
    Pitch = static_cast<float>(std::atan2(3.0, 6.0) * 180.0 / M_PI);
    TapKey('4');
    TapKey(kEnter);
    ASSERT_EQ(FloorCount, 1);
    EXPECT_FLOAT_EQ(Floors[0].Z, CellZ(18));
    TapKey(kF2);
    TapKey('1');
    TapKey(kEnter);
    Click(kMouseButtonLeft);
    EXPECT_EQ(WallCount, 0);
    EXPECT_EQ(FloorCount, 1);
}

TEST_F(EditModeTest, BlockingPiecesAreRefusedOnTheViewersCellAndTheStartCell) {
    StartWith(UniformLevel('.'), UniformLevel('.'));
    TapKey(kF2);
    struct Case {
        const char* name;
        float eyeX, eyeZ, yaw, pitch;
        int key;
        bool placed;
        const char* said;
    } cases[] = {
        {"a wall at one's feet", CellX(30), CellZ(30), 0.0f, 90.0f, '1', false, "you stand"},
        {"a block at one's feet", CellX(30), CellZ(30), 0.0f, 90.0f, '3', false, "you stand"},
        // 0.5 units from the next cell's edge: a wall there would hold the eye.
        {"a wall the eye stands in the reach of", CellX(30), CellZ(30) - 2.5f, 0.0f, 60.0f, '2',
         false, "you stand"},
        {"a wall on the start cell", CellX(40), CellZ(21), 0.0f, 14.0f, '1', false, "start cell"},
        {"a floor tile on the start cell is fine", CellX(40), CellZ(21), 0.0f, 14.0f, '4', true,
         "placed"},
        {"a floor tile at one's feet is fine", CellX(30), CellZ(30), 0.0f, 90.0f, '4', true,
         "placed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosX = -c.eyeX;
        PosZ = -c.eyeZ;
        Yaw = c.yaw;
        Pitch = c.pitch;
        const int32_t before = WallCount + BlockCount + FloorCount;
        TapKey(c.key);
        Click(kMouseButtonLeft);
        EXPECT_EQ(WallCount + BlockCount + FloorCount, before + (c.placed ? 1 : 0));
        EXPECT_NE(EditMessageLine(640).find(c.said), std::string::npos) << EditMessageLine(640);
        EXPECT_FALSE(HitsObstacle(-1));
    }
}

TEST_F(EditModeTest, TabEditsTheStoreysAboveAtTheSameCell) {
    StartWith(UniformLevel('.'), UniformLevel('.'));
    Pitch = 14.0f; // cell (40, 17)
    TapKey(kF2);
    TapKey(kTab);
    EXPECT_NE(EditStatusLine(640).find("Level2.dat"), std::string::npos) << EditStatusLine(640);
    TapKey('3'); // L tower
    Click(kMouseButtonLeft);
    ASSERT_EQ(TowerCount, 1);
    EXPECT_FLOAT_EQ(Towers[0].Z, CellZ(17));
    EXPECT_EQ(Towers[0].Tex, Material::Muro02);
    EXPECT_EQ(WallCount, 0) << "the ground storey is untouched";
    EXPECT_FALSE(HitsObstacle(-1));
    // Looking up from under it: the tower's slab is the ceiling above that cell.
    PlaceViewer(40, 17);
    Pitch = -89.0f;
    RenderFrame();
    EXPECT_TRUE(Shows(Centre(), kPiso));
    TapKey(kTab);
    TapKey('1');
    Pitch = 14.0f;
    PlaceViewer(kStartColumn, kStartRow);
    Click(kMouseButtonLeft);
    EXPECT_EQ(WallCount, 1);
    EXPECT_EQ(TowerCount, 1) << "each storey keeps its own piece and its own file";
    TapKey(kTab);
    Click(kMouseButtonRight); // the wall's cell in Level2.dat: the tower above it goes
    EXPECT_EQ(TowerCount, 0);
    EXPECT_EQ(WallCount, 1);
}

// Where a world point lands in the 640 x 480 frame, pixels from the top
// left, under the frame's projection and view.
struct ScreenPoint {
    bool inFront;
    int x, y;
};
ScreenPoint OnScreen(float x, float y, float z) {
    LoadWorldProjection(640, 480);
    const Matrix4 clip = MultiplyMatrices(ProjectionMatrix(), ViewMatrix());
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = clip.m[row] * x + clip.m[4 + row] * y + clip.m[8 + row] * z + clip.m[12 + row];
    if (out[3] <= 0.0f)
        return ScreenPoint{false, 0, 0};
    return ScreenPoint{true, static_cast<int>((out[0] / out[3] + 1.0f) * 320.0f),
                       static_cast<int>(480.0f - (out[1] / out[3] + 1.0f) * 240.0f)};
}

// The outline reads as an outline straight ahead from the start cell: the
// four edges of what the target shows the viewer are yellow: the square on
// the ground, a wall's face, and the storeys' above box at its own height.
TEST_F(EditModeTest, TheFourEdgesOfTheTargetAreYellow) {
    enum class Face { Ground, Near }; // the ground square, or the face towards the viewer
    struct Case {
        const char* what;
        int wallRow; // a wall straight ahead, 0 for none
        float pitch;
        bool storeysAbove;
        int targetRow;
        Face face;
    };
    const Case cases[] = {
        {"the ground two cells ahead", 0, 14.0f, false, 17, Face::Ground},
        {"the ground one cell ahead", 0, 26.6f, false, 18, Face::Ground},
        {"a wall two cells ahead", 17, 0.0f, false, 17, Face::Near},
        {"the storeys above a wall five cells ahead", 14, 0.0f, true, 14, Face::Near},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEditMode();
        LevelCells cells = CellsOfLevelText(UniformLevel('.'));
        if (c.wallRow != 0)
            cells.Set(40, c.wallRow, 'R');
        StartWith(WriteLevelCells(UniformLevel('.'), cells), UniformLevel('.'));
        Pitch = c.pitch;
        TapKey(kF2);
        if (c.storeysAbove)
            TapKey(kTab);
        ASSERT_NE(EditStatusLine(640).find("cell 40," + std::to_string(c.targetRow)),
                  std::string::npos)
            << EditStatusLine(640);
        RenderFrame();
        const OutlineBox box =
            EditOutlineBox(40, c.targetRow, !c.storeysAbove, c.face == Face::Near);
        const float midX = (box.low[0] + box.high[0]) / 2, midY = (box.low[1] + box.high[1]) / 2,
                    midZ = (box.low[2] + box.high[2]) / 2;
        struct Edge {
            const char* name;
            float x, y, z;
        };
        const Edge onGround[4] = {{"far", midX, box.low[1], box.low[2]},
                                  {"near", midX, box.low[1], box.high[2]},
                                  {"left", box.low[0], box.low[1], midZ},
                                  {"right", box.high[0], box.low[1], midZ}};
        const Edge onFace[4] = {{"bottom", midX, box.low[1], box.high[2]},
                                {"top", midX, box.high[1], box.high[2]},
                                {"left", box.low[0], midY, box.high[2]},
                                {"right", box.high[0], midY, box.high[2]}};
        const Edge* edges = c.face == Face::Ground ? onGround : onFace;
        for (int n = 0; n < 4; ++n) {
            const Edge& edge = edges[n];
            SCOPED_TRACE(edge.name);
            const ScreenPoint at = OnScreen(edge.x, edge.y, edge.z);
            ASSERT_TRUE(at.inFront);
            ASSERT_TRUE(at.x > 1 && at.x < 638 && at.y > 1 && at.y < 478) << at.x << "," << at.y;
            EXPECT_TRUE(YellowNear(at.x, at.y)) << "no yellow at " << at.x << "," << at.y;
        }
    }
}

// The outline's box is one storey at most, clear of the ground and a floor
// tile it stands over and of the slabs it hangs under; outside a wall's
// faces, inside a ground cell's edges, and inside the fence.
TEST(EditOutlineBoxTest, OneStoreyClearOfWhatCouldHideIt) {
    const float storey = kStoreyTopY - kGroundY;
    const float fence = kGridLow + kCellSize * kLevelColumns;
    struct Case {
        int column;
        bool groundStorey, face;
    };
    const Case cases[] = {{20, true, false}, {20, true, true}, {20, false, false},
                          {20, false, true}, {40, true, true}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "column " << c.column << (c.groundStorey ? " ground" : " above")
                     << (c.face ? " face" : " ground cell"));
        const OutlineBox box = EditOutlineBox(c.column, 17, c.groundStorey, c.face);
        EXPECT_LE(box.high[1] - box.low[1], storey);
        EXPECT_GT(box.high[1] - box.low[1], storey * 0.9f);
        if (c.groundStorey) {
            EXPECT_GT(box.low[1], kGroundY + 0.1f) << "above the ground and a floor tile";
            EXPECT_LT(box.high[1], kStoreyTopY);
        } else {
            EXPECT_LT(box.low[1], kStoreyTopY) << "under the slab, seen from below";
            EXPECT_GT(box.low[1], kStoreyTopY - 0.5f) << "at the storeys' own height";
        }
        const float cellLow = CellZ(17) - kCellSize / 2, cellHigh = CellZ(17) + kCellSize / 2;
        if (c.face) {
            EXPECT_LT(box.low[2], cellLow);
            EXPECT_GT(box.high[2], cellHigh);
        } else {
            EXPECT_GT(box.low[2], cellLow);
            EXPECT_LT(box.high[2], cellHigh);
        }
        EXPECT_GT(box.low[0], kGridLow);
        EXPECT_LT(box.high[0], fence);
    }
}

TEST_F(EditModeTest, TheBottomLineSaysFilePieceCellAndFitsTheWindow) {
    StartWith(UniformLevel('.'), UniformLevel('.'));
    Pitch = 14.0f;
    TapKey(kF2);
    TapKey('2');
    EXPECT_EQ(EditStatusLine(640), "Edit Level.dat | 2 B wall | cell 40,17 | saved");
    Pitch = -30.0f;
    EXPECT_EQ(EditStatusLine(640), "Edit Level.dat | 2 B wall | cell - | saved");
    EXPECT_LE(EditStatusLine(200).size(), 19u) << "cut to what 200 pixels hold";
    EXPECT_EQ(EditMessageLine(640), "");
    Click(kMouseButtonLeft);
    EXPECT_EQ(EditMessageLine(1024),
              "nothing in aim: look at the ground or a wall within 10 cells");
    EXPECT_EQ(EditStatusLine(640), "Edit Level.dat | 2 B wall | cell - | saved");
}

TEST_F(EditModeTest, ALevelFileTooLargeToEditIsRefusedWithTheReasonAndTheOtherStillEdits) {
    const std::string huge = UniformLevel('.') + std::string(size_t{1} << 20, '#');
    StartWith(UniformLevel('.'), huge);
    Pitch = 14.0f;
    TapKey(kF2);
    EXPECT_NE(EditMessageLine(1024).find("Level2.dat"), std::string::npos) << EditMessageLine(1024);
    TapKey(kTab);
    Click(kMouseButtonLeft);
    EXPECT_EQ(SlabCount, 0);
    EXPECT_NE(EditMessageLine(1024).find("larger than the game edits"), std::string::npos)
        << EditMessageLine(1024);
    TapKey(kTab);
    Click(kMouseButtonLeft);
    EXPECT_EQ(WallCount, 1) << "Level.dat is edited as before";
}

// Relative luminance of an sRGB pixel, as the WCAG contrast ratio takes it.
double Luminance(Rgba p) {
    auto linear = [](uint8_t channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

double ContrastRatio(Rgba a, Rgba b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The glyph lists for one test.
struct FontListsForTest {
    FontListsForTest() { CreateFontLists(); }
    ~FontListsForTest() { FreeFontLists(); }
};

TEST_F(EditModeTest, TheBottomLinesReadOverABrickWallWithAContrastOfAtLeast4Point5) {
    const FontListsForTest font;
    // A row of brick wall (R) right ahead of the start, filling the view.
    std::string level = UniformLevel('.');
    const size_t rowLength = level.find('\n') + 1;
    for (int column = 30; column <= 50; ++column) // row 18, columns counted from 1
        level[17 * rowLength + static_cast<size_t>(column - 1)] = 'R';
    // The brick picture as shipped, in place before the level is read.
    ASSERT_TRUE(TextureFromFile(ShippedDataDir() + "/muro01.jpg", TexMuro01));
    StartWith(level, UniformLevel('.'));
    Pitch = -10.0f; // the bottom of the view on the wall, not the ground before it
    Frame();
    // The brick is what the lines sit on: many shades, red on the whole,
    // far from the pale stone floor the black text was first read on.
    std::set<uint32_t> shades;
    long red = 0, green = 0;
    for (int y = 420; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgba p = Pixel(x, y);
            shades.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
            red += p.r;
            green += p.g;
        }
    ASSERT_GT(shades.size(), 100u) << "no brick picture behind the bottom lines";
    ASSERT_GT(red, green * 3 / 2) << "not red brick behind the bottom lines";

    TapKey(kF2);
    TapWithControl('Z'); // "nothing to undo" on the message line
    ASSERT_NE(EditMessageLine(640), "");
    RenderFrame();

    // The glyphs are drawn black, unblended; every other pixel touching one
    // is what the text is read against.
    int textPixels = 0;
    double worst = 1e9;
    int worstX = 0, worstY = 0;
    for (int y = 420; y < 480; ++y)
        for (int x = 1; x < 639; ++x) {
            if (!Near(Pixel(x, y), 0, 0, 0, 0))
                continue;
            ++textPixels;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Rgba behind = Pixel(x + dx, std::min(y + dy, 479));
                    if (Near(behind, 0, 0, 0, 0))
                        continue;
                    const double ratio = ContrastRatio(Pixel(x, y), behind);
                    if (ratio < worst) {
                        worst = ratio;
                        worstX = x + dx;
                        worstY = y + dy;
                    }
                }
        }
    ASSERT_GT(textPixels, 400) << "both lines hold many glyphs";
    const Rgba at = Pixel(worstX, worstY);
    EXPECT_GE(worst, 4.5) << "the text against (" << int(at.r) << ", " << int(at.g) << ", "
                          << int(at.b) << ") at " << worstX << "," << worstY;
}

} // namespace

// What each command did, as the sound rules hear it: a refusal is no
// placement, and a placed, cleared or undone cell says which.
TEST_F(EditModeTest, EachCommandSaysWhatItDid) {
    StartWith(UniformLevel('.'), UniformLevel('.'));
    PosX = -CellX(40);
    PosZ = -CellZ(21);
    Yaw = 0.0f;
    Pitch = 14.0f; // the ground two cells ahead: (40, 19), the start cell
    struct Case {
        const char* name;
        EditCommand command;
        EditResult result;
        int column, row; // the cell changed, for Placed, Cleared and Undone
    } const cases[] = {
        {"a place outside edit mode", EditCommand::PlacePiece, EditResult::Nothing, 0, 0},
        {"F2", EditCommand::ToggleEditMode, EditResult::Shown, 0, 0},
        {"the R wall chosen", ChoosePieceCommand('1'), EditResult::Shown, 0, 0},
        {"a wall on the start cell", EditCommand::PlacePiece, EditResult::Refused, 0, 0},
        {"the floor tile chosen", ChoosePieceCommand('4'), EditResult::Shown, 0, 0},
        {"a floor tile there", EditCommand::PlacePiece, EditResult::Placed, 40, 19},
        {"the same again", EditCommand::PlacePiece, EditResult::Refused, 0, 0},
        {"undone", EditCommand::Undo, EditResult::Undone, 40, 19},
        {"nothing more to undo", EditCommand::Undo, EditResult::Refused, 0, 0},
        {"a save of nothing", EditCommand::Save, EditResult::Refused, 0, 0},
        {"placed again", EditCommand::PlacePiece, EditResult::Placed, 40, 19},
        {"cleared", EditCommand::ClearCell, EditResult::Cleared, 40, 19},
        {"nothing to clear", EditCommand::ClearCell, EditResult::Refused, 0, 0},
        {"placed once more", EditCommand::PlacePiece, EditResult::Placed, 40, 19},
        {"saved", EditCommand::Save, EditResult::Saved, 0, 0},
        {"the other storey", EditCommand::SwitchStorey, EditResult::Shown, 0, 0},
    };
    for (const Case& c : cases) {
        const EditOutcome outcome = EditModeDo(c.command);
        EXPECT_EQ(static_cast<int>(outcome.result), static_cast<int>(c.result)) << c.name;
        EXPECT_EQ(outcome.Acted(), c.result != EditResult::Nothing) << c.name;
        if (c.column != 0) {
            EXPECT_EQ(outcome.column, c.column) << c.name;
            EXPECT_EQ(outcome.row, c.row) << c.name;
            EXPECT_EQ(outcome.storey, 0) << c.name;
        }
    }
    // Another program's change since the edits were read: kept beside as .mine, no plain save.
    EXPECT_EQ(static_cast<int>(EditModeDo(EditCommand::SwitchStorey).result),
              static_cast<int>(EditResult::Shown));
    EXPECT_EQ(static_cast<int>(EditModeDo(EditCommand::ClearCell).result),
              static_cast<int>(EditResult::Cleared));
    dir_.Write("Data/Level.dat", UniformLevel('B'));
    EXPECT_EQ(static_cast<int>(EditModeDo(EditCommand::Save).result),
              static_cast<int>(EditResult::NotSaved));
}
