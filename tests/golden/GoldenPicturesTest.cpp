// Today's pictures kept as golden images: the start view, a plaza view, the
// worst level, the minimap and the credit line, at 16 and 32 bits colour. A
// frame drawn now must match its picture (see GoldenPictures.h): any change
// to the drawing that a player could see fails here.
//
// TOLVARA_UPDATE_GOLDENS=1 rewrites the pictures from the frames drawn now,
// for a change to the picture made on purpose; look at them before committing.
#include "tests/golden/GoldenPictures.h"

#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "offscreen/DataFolders.h"
#include "tests/support/GLTest.h"
#include "gfx/Materials.h"
#include "gfx/Projection.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include "gfx/GL.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr PixelRect kWholeFrame{0, 0, kFrameWidth, kFrameHeight};
// The credit line's glyphs, centred at the top of the frame, with room to spare.
constexpr PixelRect kCreditLine{224, 0, 192, 32};
// The minimap's cells and its arrow, in the top-left corner.
constexpr PixelRect kMinimap{0, 0, 244, 244};
constexpr PixelRect kNoGlyphs{0, 0, 0, 0};

enum class Levels { Shipped, Worst };

// What is stored of a frame, and where in that part the text must be exact.
struct Kept {
    PixelRect part;
    PixelRect glyphs;
};
constexpr Kept kFrameAndCredit{kWholeFrame, kCreditLine};
// The middle quarter of the frame: at 16 bits this is enough to show how
// colours are rounded, at a quarter of the bytes.
constexpr Kept kMiddle{PixelRect{160, 120, 320, 240}, kNoGlyphs};
constexpr Kept kMap{kMinimap, kNoGlyphs};
constexpr Kept kCredit{kCreditLine, PixelRect{0, 0, kCreditLine.width, kCreditLine.height}};

struct GoldenView {
    const char* name;
    Levels levels;
    int column, row;
    float yaw, pitch;
    Kept at32, at16;
};

const GoldenView kViews[] = {
    {"start", Levels::Shipped, 40, 19, 0.0f, 0.0f, kFrameAndCredit, kMiddle},
    // The campanile and the arcades, as the README's picture shows them.
    {"plaza", Levels::Shipped, 27, 25, 320.0f, -8.0f, kFrameAndCredit, kMiddle},
    // Every ground cell a wall and every upper cell a tower, as the benchmark's.
    {"worst", Levels::Worst, 40, 19, 0.0f, 0.0f, kFrameAndCredit, kMiddle},
    // Away from the start, turned, so that the map's walls and arrow move.
    {"minimap", Levels::Shipped, 10, 11, 135.0f, 0.0f, kMap, kMap},
    {"credit", Levels::Shipped, 40, 19, 0.0f, 0.0f, kCredit, kCredit},
};

std::string GoldenPath(const GoldenView& view, int colourBits) {
    return std::string(TOLVARA_SOURCE_DIR) + "/tests/golden/pictures/" + view.name + "-" +
           std::to_string(colourBits) + ".png";
}

// The pictures are llvmpipe's, Mesa's usual software renderer here. Another
// renderer rounds differently (softpipe, used under the sanitizers, dithers
// at 16 bits), so there the frames are drawn but not compared.
bool GoldenRenderer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer != nullptr && std::string(renderer).find("llvmpipe") != std::string::npos;
}

bool UpdatingGoldens() {
    const char* flag = std::getenv("TOLVARA_UPDATE_GOLDENS");
    return flag != nullptr && std::string(flag) == "1";
}

// Each colour depth draws on a context of its own with the real pictures, the
// real font and the levels of the view, as the game starts.
class GoldenPicturesTest : public GLTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        startFolder_ = std::filesystem::current_path();
        // The start-up's pictures come from Data/ under the working directory.
        std::filesystem::current_path(std::filesystem::path(ShippedDataDir()).parent_path());
        worst_.Write("Level.dat", UniformLevel('R'));
        worst_.Write("Level2.dat", UniformLevel('L'));
    }
    void TearDown() override {
        std::filesystem::current_path(startFolder_);
        GLTest::TearDown();
    }

    // The frame of a view drawn with the game's RenderFrame, cut to what is kept.
    Picture Draw(const GoldenView& view, const Kept& kept) {
        gl.reset();
        ResetWorldState();
        gl = std::make_unique<OffscreenGL>(kFrameWidth, kFrameHeight, GetParam());
        CreateFontLists();
        LoadSceneWithLevels(view.levels == Levels::Worst ? worst_.Path() : ShippedDataDir());
        PlaceViewer(view.column, view.row);
        Yaw = view.yaw;
        Pitch = view.pitch;
        ResizeView(kFrameWidth, kFrameHeight);
        RenderFrame();
        EXPECT_TRUE(ReportGLErrors("after a golden frame"));
        Picture picture = CropFrame(gl->Frame(), kFrameWidth, kept.part);
        FreeFontLists();
        return picture;
    }

    TempDir worst_;
    std::filesystem::path startFolder_;
};

TEST_P(GoldenPicturesTest, FramesMatchTheGoldenPictures) {
    const int colourBits = GetParam();
    for (const GoldenView& view : kViews) {
        SCOPED_TRACE(std::string(view.name) + " at " + std::to_string(colourBits) + " bits");
        const Kept& kept = colourBits == 16 ? view.at16 : view.at32;
        const Picture drawn = Draw(view, kept);
        const std::string path = GoldenPath(view, colourBits);
        std::string reason;
        if (UpdatingGoldens()) {
            ASSERT_TRUE(GoldenRenderer()) << "golden pictures come from llvmpipe only";
            ASSERT_TRUE(WritePicture(path, drawn, reason)) << reason;
            std::printf("rewrote %s\n", path.c_str());
            continue;
        }
        if (!GoldenRenderer())
            continue;
        Picture golden;
        ASSERT_TRUE(ReadPicture(path, golden, reason))
            << reason << " (TOLVARA_UPDATE_GOLDENS=1 writes the golden pictures)";
        const PictureDifference difference = ComparePictures(drawn, golden, kept.glyphs);
        if (!SamePicture(difference)) {
            // Kept for a look beside the golden one.
            const std::string seen = (startFolder_ / (std::string(view.name) + "-" +
                                                      std::to_string(colourBits) + "-drawn.png"))
                                         .string();
            WritePicture(seen, drawn, reason);
            ADD_FAILURE() << "differs from " << path << ": " << difference.apart << " of "
                          << difference.pixels << " pixels more than " << kLevelsApart
                          << " levels apart, " << difference.glyphMismatches
                          << " glyph pixels not as stored"
                          << (difference.sizesDiffer ? ", and not of the stored size" : "")
                          << "; the frame drawn is " << seen;
        }
    }
    if (!GoldenRenderer())
        GTEST_SKIP() << "drawn but not compared: the golden pictures are llvmpipe's, this GL is "
                     << glGetString(GL_RENDERER);
}

INSTANTIATE_TEST_SUITE_P(ColourDepths, GoldenPicturesTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Bits" + std::to_string(info.param);
                         });

// The rule itself: where it lets a frame pass and where it must not.
TEST(GoldenPictureRuleTest, PassesRoundingAndFailsRealChanges) {
    // 1000 grey pixels with a black glyph pixel in the first row of ten.
    Picture golden;
    golden.width = 100;
    golden.height = 10;
    golden.rgba.assign(100 * 10 * 4, 128);
    golden.rgba[0] = golden.rgba[1] = golden.rgba[2] = 0;
    const PixelRect firstRow{0, 0, 100, 1};

    struct Case {
        const char* what;
        int pixelsChanged; // from the last pixel backwards, never the glyph
        int by;            // levels, on the red channel
        bool glyphGone;
        bool same;
    };
    const Case cases[] = {
        {"identical", 0, 0, false, true},
        {"every pixel two levels off", 999, 2, false, true},
        {"one pixel in a thousand three levels off", 1, 3, false, true},
        {"two pixels in a thousand three levels off", 2, 3, false, false},
        {"a glyph pixel turned grey", 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture drawn = golden;
        for (int n = 0; n < c.pixelsChanged; ++n)
            drawn.rgba[(999 - n) * 4] = static_cast<uint8_t>(128 + c.by);
        if (c.glyphGone)
            drawn.rgba[0] = drawn.rgba[1] = drawn.rgba[2] = 1;
        EXPECT_EQ(SamePicture(ComparePictures(drawn, golden, firstRow)), c.same);
    }
    Picture smaller = golden;
    smaller.height = 9;
    smaller.rgba.resize(100 * 9 * 4);
    EXPECT_FALSE(SamePicture(ComparePictures(smaller, golden, firstRow)));
}

} // namespace
