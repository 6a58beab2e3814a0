// The cell shapes as the frame places them: walls, floor tiles, and the four
// storeys of slabs, rails and towers, seen from where the geometry fixes the
// colour of a pixel.
#include "tests/support/Scene.h"

namespace {

using MeshesTest = SceneTest;

TEST_F(MeshesTest, AWallShowsItsOwnTextureOnlyWhenFaced) {
    // Walls on the four cells around the eye. The faced one alone is of the
    // material coloured for the case, the others of another; a wall of no
    // material is drawn white.
    const Colour north{200, 100, 50}, east{50, 200, 100}, south{100, 50, 200};
    struct Cell {
        int column, row;
    };
    const Cell around[] = {{20, 19}, {21, 20}, {20, 21}, {19, 20}};
    struct Case {
        float yaw;
        int faced; // in around
        Material material;
        Colour want;
    } cases[] = {{0.0f, 0, Material::Muro01, north},
                 {90.0f, 1, Material::Muro01, east},
                 {180.0f, 2, Material::Muro01, south},
                 {270.0f, 3, Material::None, kWhite}};
    for (const Case& c : cases) {
        ClearItemLists();
        TexMuro01 = Solid(c.want);
        for (int n = 0; n < 4; ++n)
            PutOnCell(Walls, WallCount, around[n].column, around[n].row,
                      n == c.faced ? c.material : Material::Muro02);
        View(20, 20, c.yaw, 0.0f);
        Frame();
        // One cell away, the face fills the whole frame.
        for (int x : {330, kCentreX, 600})
            for (int y : {60, kCentreY, 420})
                EXPECT_TRUE(Shows(Pixel(x, y), c.want))
                    << "yaw " << c.yaw << " at " << x << "," << y;
    }
}

// A 2 x 2 texture with a different colour in each corner.
static uint32_t QuadrantTexture(Colour topLeft, Colour topRight, Colour bottomLeft,
                                Colour bottomRight) {
    uint8_t texels[4][3];
    const Colour bottomFirst[4] = {bottomLeft, bottomRight, topLeft, topRight};
    for (int i = 0; i < 4; ++i) {
        texels[i][0] = bottomFirst[i].r;
        texels[i][1] = bottomFirst[i].g;
        texels[i][2] = bottomFirst[i].b;
    }
    return Texture2x2(texels);
}

TEST_F(MeshesTest, EveryFaceShowsItsTextureTheRightWayRound) {
    const Colour tl{230, 30, 30}, tr{30, 230, 30}, bl{30, 30, 230}, br{230, 230, 30};
    const uint32_t quadrants = QuadrantTexture(tl, tr, bl, br);
    for (uint32_t* slot :
         {&TexFront, &TexBack, &TexLeft, &TexRight, &TexUp, &TexDown, &TexMuro, &TexPiso01})
        *slot = quadrants;
    TexMuro01 = quadrants;
    PutOnCell(Walls, WallCount, 20, 19, Material::Muro01);
    PutOnCell(Walls, WallCount, 21, 20, Material::Muro01);
    PutOnCell(Walls, WallCount, 20, 21, Material::Muro01);
    PutOnCell(Walls, WallCount, 19, 20, Material::Muro01);
    PutOnCell(Floors, FloorCount, 30, 30, Material::None);
    PutOnCell(Slabs, SlabCount, 30, 30, Material::None);

    // What the four quadrants of the frame around its centre show.
    struct Seen {
        Colour topLeft, topRight, bottomLeft, bottomRight;
    };
    const Seen upright{tl, tr, bl, br};
    struct Case {
        const char* what;
        int column, row;
        float yaw, pitch, height;
        Seen want;
    } cases[] = {
        {"box front", 20, 20, 0.0f, 0.0f, 0.0f, upright},
        {"box left", 20, 20, 90.0f, 0.0f, 0.0f, upright},
        {"box back", 20, 20, 180.0f, 0.0f, 0.0f, upright},
        {"box right", 20, 20, 270.0f, 0.0f, 0.0f, upright},
        {"floor tile from above", 30, 30, 0.0f, 90.0f, 0.0f, upright},
        {"slab from below", 30, 30, 0.0f, -90.0f, 0.0f, upright},
        {"sky front", 10, 10, 0.0f, 0.0f, 100.0f, upright},
        {"sky left", 10, 10, 90.0f, 0.0f, 100.0f, upright},
        {"sky back", 10, 10, 180.0f, 0.0f, 100.0f, upright},
        {"sky right", 10, 10, 270.0f, 0.0f, 100.0f, upright},
        // Looking up with +Z at the top of the frame, the top face's picture
        // has its left edge along +Z.
        {"sky top", 10, 10, 0.0f, -90.0f, 100.0f, Seen{bl, tl, br, tr}},
    };
    for (const Case& c : cases) {
        View(c.column, c.row, c.yaw, c.pitch, c.height);
        Frame();
        EXPECT_TRUE(Shows(Pixel(270, 200), c.want.topLeft)) << c.what << ", top left";
        EXPECT_TRUE(Shows(Pixel(370, 200), c.want.topRight)) << c.what << ", top right";
        EXPECT_TRUE(Shows(Pixel(270, 280), c.want.bottomLeft)) << c.what << ", bottom left";
        EXPECT_TRUE(Shows(Pixel(370, 280), c.want.bottomRight)) << c.what << ", bottom right";
    }
}

TEST_F(MeshesTest, SlabsAreCeilingsOnFourStoreysAndFloorTilesCoverTheGround) {
    PutOnCell(Slabs, SlabCount, 20, 20, Material::None);
    PutOnCell(Floors, FloorCount, 22, 20, Material::None);
    const float up = -90.0f, down = 90.0f;
    // Slabs lie at heights 3, 9, 15 and 21 over their cell.
    struct Case {
        int column;
        float height, pitch;
        Colour want;
        const char* what;
    } cases[] = {
        {20, 0.0f, up, kPiso, "first slab seen from below"},
        {20, 4.0f, down, kGround, "first slab culled from above"},
        {20, 4.0f, up, kPiso, "second slab seen from below"},
        {20, 16.0f, up, kPiso, "top slab seen from below"},
        {20, 20.0f, up, kPiso, "top slab, a unit above the eye"},
        {20, 22.0f, up, kUpSky, "nothing above the top slab"},
        {20, 30.0f, down, kGround, "all four culled from above"},
        {22, 0.0f, down, kPiso, "floor tile just above the ground"},
        {23, 0.0f, down, kGround, "bare ground beside the tile"},
        // Nearer than the world's near plane at 0.5, tile and ground are cut
        // away, and the sky has no bottom face: the cleared black shows.
        {22, -2.6f, down, kBlack, "tile 0.3 below the eye"},
    };
    for (const Case& c : cases) {
        View(c.column, 20, 0.0f, c.pitch, c.height);
        Frame();
        EXPECT_TRUE(Shows(Centre(), c.want)) << c.what;
    }
}

TEST_F(MeshesTest, RailsAndTowersStandOnEveryStoreyUpToTheParapet) {
    // Each item one cell ahead of the eye; its near face is 3 units away.
    PutOnCell(Rails, RailCount, 20, 19, Material::Muro02);
    PutOnCell(Towers, TowerCount, 30, 19, Material::Muro01);
    const float run = 3.0f;
    // Looking up the near face: rails stand 2 units high on the slabs at
    // 3, 9, 15 and 21, with the next slab's underside seen between them;
    // towers are walls from 3 to 21 and a parapet up to 23.
    struct Case {
        int column;
        float rise;
        Colour want;
        const char* what;
    } cases[] = {
        {20, 2.0f, kPiso, "rail cell: first slab from below"},
        {20, 4.0f, kMuro02, "rail on the first slab"},
        {20, 7.0f, kPiso, "gap above it: the second slab"},
        {20, 10.0f, kMuro02, "rail on the second slab"},
        {20, 13.0f, kPiso, "the third slab"},
        {20, 16.0f, kMuro02, "rail on the third slab"},
        {20, 19.0f, kPiso, "the top slab"},
        {20, 22.0f, kMuro02, "rail on the top slab"},
        {20, 25.0f, kUpSky, "sky above the top rail"},
        {30, 2.0f, kPiso, "tower cell: first slab from below"},
        {30, 4.0f, kMuro01, "first tower storey"},
        {30, 7.0f, kMuro01, "first tower storey, above a rail's height"},
        {30, 13.0f, kMuro01, "second tower storey"},
        {30, 19.0f, kMuro01, "third tower storey"},
        {30, 22.0f, kMuro01, "parapet"},
        {30, 25.0f, kUpSky, "sky above the parapet"},
    };
    for (const Case& c : cases) {
        View(c.column, 20, 0.0f, PitchToward(c.rise, run));
        Frame();
        EXPECT_TRUE(Shows(Centre(), c.want)) << c.what;
    }
}

} // namespace
