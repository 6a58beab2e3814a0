// Whole frames: the sky, the ground and its fence, what the frame writes to
// the depth buffer, odd window sizes, and the state a frame leaves behind.
#include "gfx/DrawingLayer.h"
#include "gfx/Frame.h"
#include "gfx/Projection.h"
#include "tests/support/Scene.h"

namespace {

// The row at which a point rise units above the eye and run units straight
// ahead appears, looking level (45 degree field of view over 480 rows).
int RowOf(double rise, double run) {
    const double halfTan = std::tan(22.5 * M_PI / 180.0);
    return static_cast<int>(std::lround(kCentreY - rise / run / halfTan * kCentreY));
}

using FrameTest = SceneTest;

TEST_F(FrameTest, EmptyLevelShowsSkyGroundAndFenceFromTheStart) {
    // The start cell (40, 19): eye at (174, 0, 48), facing the fence at z = -63,
    // 111 units away, with the fence at x = 177 three units to the right.
    View(40, 19, 0.0f, 0.0f);
    Frame();

    const double farFence = 111.0;
    struct Probe {
        int x, y;
        Colour want;
        const char* what;
    } probes[] = {
        {480, 30, kFrontSky, "sky above the near fence on the right"},
        {kCentreX, RowOf(3.0, farFence) - 8, kFrontSky, "sky just above the far fence"},
        {kCentreX, RowOf(2.0, farFence), kFence, "far fence near its top"},
        {kCentreX, kCentreY, kFence, "far fence at the horizon"},
        {kCentreX, RowOf(-2.0, farFence), kFence, "far fence near its foot"},
        {kCentreX, RowOf(-3.0, farFence) + 8, kGround, "ground just before the fence"},
        {kCentreX, 420, kGround, "ground in the lower middle"},
        {630, kCentreY, kFence, "near fence on the right"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Shows(Pixel(p.x, p.y), p.want)) << p.what;
}

TEST_F(FrameTest, SkyTurnsWithTheViewAndNeverMovesWithTheViewer) {
    // High above the ground nothing but the sky is in view.
    const float high = 100.0f;
    struct Case {
        int column, row;
        float yaw, pitch;
        Colour want;
    } cases[] = {
        {20, 20, 0.0f, 0.0f, kFrontSky},
        {20, 20, 90.0f, 0.0f, kLeftSky},
        {20, 20, 180.0f, 0.0f, kBackSky},
        {20, 20, 270.0f, 0.0f, kRightSky},
        {20, 20, 0.0f, -90.0f, kUpSky},
        {1, 1, 0.0f, 0.0f, kFrontSky},
        {40, 40, 180.0f, 0.0f, kBackSky},
        {40, 1, 0.0f, -90.0f, kUpSky},
        // The sky box has no bottom: below is the ground.
        {20, 20, 0.0f, 90.0f, kGround},
    };
    for (const Case& c : cases) {
        View(c.column, c.row, c.yaw, c.pitch, high);
        Frame();
        SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row << " yaw " << c.yaw
                                        << " pitch " << c.pitch);
        for (int x : {kCentreX, 600})
            for (int y : {kCentreY, 420})
                EXPECT_TRUE(Shows(Pixel(x, y), c.want)) << "at " << x << "," << y;
    }
}

TEST_F(FrameTest, NothingIsHiddenBehindTheSky) {
    // A wall whose face is 15 units ahead, three times the sky box's reach.
    PutOnCell(Walls, WallCount, 20, 17, Material::Muro01);
    View(20, 20, 0.0f, 0.0f);
    Frame();
    EXPECT_TRUE(Shows(Centre(), kMuro01));

    // Where only the sky is seen, the depth buffer keeps its cleared value
    // (the right half of the frame, away from the map in the top-left corner).
    View(20, 20, 0.0f, -90.0f);
    Frame();
    std::vector<float> depth(320 * 480);
    glReadPixels(320, 0, 320, 480, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    int written = 0;
    for (float d : depth)
        written += d < 1.0f;
    EXPECT_EQ(written, 0);
}

TEST_F(FrameTest, ZeroSizedWindowStillCompletesTheFrame) {
    PutOnCell(Walls, WallCount, 20, 19, Material::Muro01);
    PutOnCell(Rails, RailCount, 21, 19, Material::Muro02);
    PutOnCell(Towers, TowerCount, 22, 19, Material::Muro01);
    View(20, 20, 0.0f, 0.0f);
    struct Size {
        int width, height;
    } sizes[] = {{640, 0}, {0, 480}, {0, 0}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        SizeWindow(s.width, s.height);
        // The second frame starts from the infinite or NaN projection the first left.
        Frame();
        Frame();
        // Back to a normal size, the next frame is whole again.
        SizeWindow(640, 480);
        Frame();
        EXPECT_TRUE(Shows(Centre(), kMuro01));
        EXPECT_TRUE(Shows(Pixel(600, 30), kMuro01));
    }
}

TEST_F(FrameTest, LeavesTheWorldProjectionAndTheWorldState) {
    PutOnCell(Walls, WallCount, 20, 19, Material::Muro01);
    PutOnCell(Slabs, SlabCount, 20, 20, Material::None);
    View(20, 20, 30.0f, -10.0f);
    while (glGetError() != GL_NO_ERROR) {
    }
    Frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint culled = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &culled);
    EXPECT_EQ(culled, GL_BACK);
    // No program is left in use, and the depth range is whole again.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    GLfloat depthRange[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    EXPECT_EQ(depthRange[0], 0.0f);
    EXPECT_EQ(depthRange[1], 1.0f);

    // The next frame's sky is drawn with the projection this one left.
    const Matrix4 left = ProjectionMatrix();
    LoadWorldProjection(640, 480);
    const Matrix4 world = ProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(left.m[i], world.m[i]) << "element " << i;
}

} // namespace

namespace {

// The passes a measurement names: every name, lists of them, and what is no
// list at all, which leaves the passes as they were.
TEST(FramePassesTest, NamesAreReadIntoPassesAndAnythingElseIsRefused) {
    const struct {
        const char* text;
        bool read;
        uint32_t passes;
    } cases[] = {
        {"clear", true, kPassClear},
        {"sky,ground", true, kPassSky | kPassGround},
        {"clear,sky,minimap,chunks,ground,text", true, kAllFramePasses},
        {"none", true, 0},
        {"chunks,chunks", true, kPassChunks},
        {"", false, 0},
        {"sky,", false, 0},
        {"sky,,ground", false, 0},
        {"Sky", false, 0},
        {"sky ground", false, 0},
        {"sky,bogus", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t passes = 0x1234;
        EXPECT_EQ(ParseFramePasses(c.text, passes), c.read);
        EXPECT_EQ(passes, c.read ? c.passes : 0x1234u);
    }
}

} // namespace
