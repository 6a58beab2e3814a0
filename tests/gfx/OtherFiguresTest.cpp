// The others in a shared town, drawn: a figure in the player's colour where
// the player stands (body and head, as wide as they should be at that
// distance), the name in black on its backdrop just above the head, a dot
// of the same colour on the minimap; nothing of someone behind the eye.
#include "gfx/FontUnit.h"
#include "gfx/OtherFigures.h"
#include "tests/support/Scene.h"
#include "world/OtherPlayers.h"

namespace {

constexpr uint32_t kAnnRgb = 0xE6194B;
constexpr Colour kAnn{0xE6, 0x19, 0x4B};

// The row at which a point rise units above the eye and run units ahead
// appears, looking level; the column of a point across units to the right.
int RowOf(double rise, double run) {
    const double halfTan = std::tan(22.5 * M_PI / 180.0);
    return static_cast<int>(std::lround(kCentreY - rise / run / halfTan * kCentreY));
}
int ColumnOf(double across, double run) {
    const double halfTan = std::tan(22.5 * M_PI / 180.0);
    return static_cast<int>(std::lround(kCentreX + across / run / halfTan * kCentreY));
}

class OtherFiguresTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        CreateFontLists();
    }
    void TearDown() override {
        FreeFontLists();
        SceneTest::TearDown();
    }

    // Black pixels (the name's ink) in the rows top..bottom about the centre.
    int InkBetween(int top, int bottom) const {
        int ink = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = kCentreX - 30; x <= kCentreX + 30; ++x)
                ink += Shows(Pixel(x, y), kBlack) ? 1 : 0;
        return ink;
    }
};

TEST_F(OtherFiguresTest, AFigureInItsColourWithItsNameAboveAndADotOnTheMap) {
    View(20, 20, 0.0f, 0.0f); // the eye at (54, 0, 54), looking along -z
    const float run = 10.0f;
    SeeOtherPlayer(7, "Ann", kAnnRgb, 54.0f, 54.0f - run, 0.0f);
    Frame();

    const int bodyRow = RowOf((kGroundY + kFigureBodyTop) / 2, run);
    const int headRow = RowOf((kFigureBodyTop + kFigureHeadTop) / 2 + 0.05, run);
    const int bodyHalf = ColumnOf(kFigureBodyHalfWidth, run) - kCentreX;
    struct Probe {
        int x, y;
        bool ann;
        const char* what;
    } probes[] = {
        {kCentreX, bodyRow, true, "the body's middle"},
        {kCentreX - bodyHalf + 4, bodyRow, true, "the body's left edge, inside"},
        {kCentreX + bodyHalf - 4, bodyRow, true, "the body's right edge, inside"},
        {kCentreX - bodyHalf - 4, bodyRow, false, "beside the body on the left"},
        {kCentreX + bodyHalf + 4, bodyRow, false, "beside the body on the right"},
        {kCentreX, headRow, true, "the head"},
        {kCentreX, RowOf(kGroundY, run) + 6, false, "the ground before the feet"},
        {kCentreX, RowOf(kFigureHeadTop, run) - 4, false, "above the head"},
    };
    for (const Probe& p : probes) {
        if (p.ann)
            EXPECT_TRUE(Shows(Pixel(p.x, p.y), kAnn)) << p.what;
        else
            EXPECT_FALSE(Shows(Pixel(p.x, p.y), kAnn)) << p.what;
    }
    // The name sits above the head, not on the figure.
    const int nameBase = RowOf(kFigureHeadTop + 0.5, run);
    EXPECT_GT(InkBetween(nameBase - 16, nameBase + 4), 10) << "no name above the head";
    EXPECT_EQ(InkBetween(RowOf(kFigureHeadTop, run) + 2, bodyRow), 0) << "ink on the figure";

    // On the map: 63 + x across, 63 + z down, in Ann's colour.
    const int mapX = 63 + 54, mapY = 63 + 44;
    EXPECT_TRUE(Shows(Pixel(mapX, mapY), kAnn)) << "no dot on the map";
    EXPECT_FALSE(Shows(Pixel(mapX + 6, mapY), kAnn)) << "the dot is too large";

    // Gone: none of it is drawn.
    ForgetOtherPlayers();
    Frame();
    EXPECT_FALSE(Shows(Pixel(kCentreX, bodyRow), kAnn));
    EXPECT_FALSE(Shows(Pixel(mapX, mapY), kAnn));
    EXPECT_EQ(InkBetween(nameBase - 16, nameBase + 4), 0);
}

TEST_F(OtherFiguresTest, SomeoneBehindTheEyeShowsNoFigureAndNoName) {
    View(20, 20, 0.0f, 0.0f);
    SeeOtherPlayer(9, "Bob", kAnnRgb, 54.0f, 54.0f + 10.0f, 0.0f); // behind
    Frame();
    int coloured = 0;
    for (int y = 120; y < 480; y += 4)
        for (int x = 300; x < 640; x += 4)
            coloured += Shows(Pixel(x, y), kAnn) ? 1 : 0;
    EXPECT_EQ(coloured, 0);
    EXPECT_EQ(InkBetween(150, 240), 0);
    EXPECT_TRUE(Shows(Pixel(63 + 54, 63 + 64), kAnn)) << "the map still shows Bob";
}

} // namespace
