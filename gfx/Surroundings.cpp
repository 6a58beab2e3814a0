// Surroundings: the sky box, the ground square and the perimeter fence.
#include "gfx/Surroundings.h"

#include "gfx/DrawingLayer.h"
#include "gfx/Materials.h"
#include "world/Grid.h"

#include <algorithm>
#include <iterator>

// A textured quad: its texture slot, its normal (none for the sky), and its
// corners as x, y, z, s, t.
struct TexturedQuad {
    const uint32_t* tex;
    bool hasNormal;
    float normal[3];
    float corners[4][5];
};

static void CornersOf(const TexturedQuad& quad, DrawVertex corners[4]) {
    for (int c = 0; c < 4; ++c) {
        const float* at = quad.corners[c];
        corners[c] = DrawVertex{at[0], at[1], at[2], at[3], at[4]};
    }
}

// Each quad streamed on its own with its texture.
static void DrawTexturedQuads(const TexturedQuad* quads, size_t count) {
    for (size_t n = 0; n < count; ++n) {
        DrawVertex corners[4];
        CornersOf(quads[n], corners);
        UseShading(Shading::Texture, *quads[n].tex);
        DrawQuads(corners, 1);
    }
}

static void AddTexturedQuads(QuadMesh& mesh, const TexturedQuad* quads, size_t count) {
    for (size_t n = 0; n < count; ++n) {
        DrawVertex corners[4];
        CornersOf(quads[n], corners);
        mesh.AddQuad(*quads[n].tex, corners);
    }
}

// The sky's faces in a pool of their own, an entry a face, built again when
// the pictures are loaded anew.
static QuadPool skyPool;
static bool skyBuilt = false;
static uint32_t skyBuiltWith[5] = {};

static void BuildSky(const TexturedQuad* faces, size_t count, const uint32_t* textures) {
    skyPool.Free();
    for (size_t n = 0; n < count; ++n) {
        QuadMesh mesh;
        AddTexturedQuads(mesh, faces + n, 1);
        skyPool.Put(n, mesh, {0});
    }
    std::copy(textures, textures + count, skyBuiltWith);
    skyBuilt = true;
}

// Whether a face may show under clip, the product of the projection and
// model-view matrices: false when all its corners lie beyond one side of the
// view, in clip coordinates, where a corner behind the eye is beyond one too.
// A face out of view costs a draw call and its corners, and draws nothing.
static bool MayShow(const TexturedQuad& face, const Matrix4& clip) {
    float at[4][4];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            at[c][row] = clip.m[row] * face.corners[c][0] + clip.m[4 + row] * face.corners[c][1] +
                         clip.m[8 + row] * face.corners[c][2] + clip.m[12 + row];
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            bool allBeyond = true;
            for (int c = 0; c < 4 && allBeyond; ++c)
                allBeyond = side * at[c][axis] > at[c][3];
            if (allBeyond)
                return false;
        }
    return true;
}

void DrawSky() {
    // Texture coordinates stop just short of the edges so that neighbouring
    // faces meet without a seam of the opposite edge's texels.
    constexpr float lo = 0.001f, hi = 0.999f, h = 5.0f;
    // Wound to face away from the eye: the frame culls front faces for the sky.
    static const TexturedQuad faces[] = {
        {&TexFront,
         false,
         {},
         {{-h, h, -h, lo, hi}, {h, h, -h, hi, hi}, {h, -h, -h, hi, lo}, {-h, -h, -h, lo, lo}}},
        {&TexBack,
         false,
         {},
         {{h, h, h, lo, hi}, {-h, h, h, hi, hi}, {-h, -h, h, hi, lo}, {h, -h, h, lo, lo}}},
        {&TexRight,
         false,
         {},
         {{-h, h, h, lo, hi}, {-h, h, -h, hi, hi}, {-h, -h, -h, hi, lo}, {-h, -h, h, lo, lo}}},
        {&TexLeft,
         false,
         {},
         {{h, h, -h, lo, hi}, {h, h, h, hi, hi}, {h, -h, h, hi, lo}, {h, -h, -h, lo, lo}}},
        {&TexUp,
         false,
         {},
         {{h, h, h, lo, hi}, {h, h, -h, hi, hi}, {-h, h, -h, hi, lo}, {-h, h, h, lo, lo}}},
    };
    static_assert(std::size(faces) == std::size(skyBuiltWith));
    uint32_t textures[std::size(faces)];
    for (size_t n = 0; n < std::size(faces); ++n)
        textures[n] = *faces[n].tex;
    if (!skyBuilt || !std::equal(textures, textures + std::size(faces), skyBuiltWith))
        BuildSky(faces, std::size(faces), textures);
    SetDrawColour(1.0f, 1.0f, 1.0f);
    const Matrix4 clip = MultiplyMatrices(ProjectionMatrix(), ModelViewMatrix());
    for (size_t n = 0; n < std::size(faces); ++n)
        if (MayShow(faces[n], clip))
            skyPool.Gather(n);
    skyPool.DrawGathered();
}

void FreeSky() {
    skyPool.Free();
    skyBuilt = false;
}

// The ground and the fence, in the order the world has always drawn them.
static const TexturedQuad* GroundAndFenceQuads(size_t& count);

void DrawGroundAndFence() {
    size_t count = 0;
    const TexturedQuad* faces = GroundAndFenceQuads(count);
    DrawTexturedQuads(faces, count);
}

void AddGroundAndFence(QuadMesh& mesh) {
    size_t count = 0;
    const TexturedQuad* faces = GroundAndFenceQuads(count);
    AddTexturedQuads(mesh, faces, count);
}

static const TexturedQuad* GroundAndFenceQuads(size_t& count) {
    // The cells cover -63..177 on X and Z; the fence stands 6 units high on
    // the ground at y = -3. The ground texture repeats 39 times along a side,
    // the fence texture 40 times along a wall and once up it.
    constexpr float lo = kGridLow, hi = kGridLow + kCellSize * kLevelColumns;
    constexpr float bottom = -3.0f, top = 3.0f;
    // Counter-clockwise from the inside of the square: the ground from above,
    // the fence from within.
    static const TexturedQuad faces[] = {
        {&TexDown,
         false,
         {},
         {{lo, bottom, lo, 39, 39},
          {lo, bottom, hi, 39, 0},
          {hi, bottom, hi, 0, 0},
          {hi, bottom, lo, 0, 39}}},
        {&TexMuro,
         true,
         {0, 0, 1},
         {{lo, top, lo, 40, 1},
          {lo, bottom, lo, 40, 0},
          {hi, bottom, lo, 0, 0},
          {hi, top, lo, 0, 1}}},
        {&TexMuro,
         true,
         {0, 0, -1},
         {{lo, top, hi, 40, 1},
          {hi, top, hi, 0, 1},
          {hi, bottom, hi, 0, 0},
          {lo, bottom, hi, 40, 0}}},
        {&TexMuro,
         true,
         {-1, 0, 0},
         {{hi, top, hi, 40, 1},
          {hi, top, lo, 0, 1},
          {hi, bottom, lo, 0, 0},
          {hi, bottom, hi, 40, 0}}},
        {&TexMuro,
         true,
         {1, 0, 0},
         {{lo, top, hi, 40, 1},
          {lo, bottom, hi, 40, 0},
          {lo, bottom, lo, 0, 0},
          {lo, top, lo, 0, 1}}},
    };
    count = std::size(faces);
    return faces;
}
