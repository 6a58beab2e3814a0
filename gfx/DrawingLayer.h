// DrawingLayer: every drawing call of the shader renderer, on what OpenGL ES
// 2.0, WebGL 1 and desktop OpenGL 2.1 share: a few small GLSL ES 1.00
// programs, vertex buffers (never client-side arrays), 16-bit indices (32-bit
// ones only where the context has them, for the quad pools), three texture
// units, and no line wider than 1. The rest of gfx/ draws through these few calls: set the
// matrices and the colour, choose a shading and texture, draw quads from a
// buffer.
//
// Owns the programs, a buffer that streams small batches each frame, and the
// index buffer every batch of quads shares, from the first draw on the
// current context until StopDrawingLayer. Keeps the projection and model-view
// matrices and the colour the next draw uses, as fixed-function GL kept them.
//
// In four files by job, sharing gfx/DrawingState.h: gfx/DrawingLayer.cpp (the
// start, the state, the program a draw uses), gfx/DrawingPrograms.cpp (the
// shaders), gfx/DrawingCalls.cpp (the bindings a frame keeps and the streamed
// draws) and gfx/QuadBuffers.cpp (the quad meshes and pools).
#pragma once

#include "gfx/Matrix4.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One corner: a position and texture coordinates.
struct DrawVertex {
    float x, y, z;
    float s, t;
};

// Compiles the programs and makes the shared buffers on the current context;
// true when they are ready (also when they already were). On failure the
// reason says why and every draw is skipped.
bool StartDrawingLayer(std::string& reason);
// Deletes the programs and buffers; call while their context is current.
// Safe without a start.
void StopDrawingLayer();

// From here to EndShaderDrawing (a frame) the layer keeps the buffers, the
// vertex arrays and the texture it bound, and binds again only what changes:
// in a browser every call crosses into the GPU process's command stream.
// Outside a frame each draw leaves nothing bound.
void BeginShaderDrawing();
// Leaves no program in use, no array enabled and no buffer bound (the frame
// ends with it), so that a test's own reference drawing on the same context
// is not disturbed.
void EndShaderDrawing();
// A texture bound by other code within a frame (the glyph atlas's upload):
// the layer binds its next one. Uploads between frames need nothing.
void TextureBoundElsewhere();

// The depth range of the draws that follow (glDepthRange, or glDepthRangef
// in GL ES).
void SetDepthRange(float nearValue, float farValue);

// The fixed state the draws that follow run under, set through these and kept
// here, so that a frame never asks GL what it set itself (in a browser a
// question may wait for the GPU). A new layer starts from GL's defaults.
enum class Toggle { DepthTest, FaceCulling, Blending };
void SetEnabled(Toggle toggle, bool on);
bool Enabled(Toggle toggle);
// Which faces culling turns away: the back ones (GL's default) or the front.
void CullFrontFaces(bool front);
// The depth test passes nearer fragments only (GL_LESS), or equal ones too.
void SetDepthPassesEqual(bool equalToo);
bool DepthPassesEqual();
void SetDepthWrite(bool on);
void SetViewport(int32_t width, int32_t height);
int32_t ViewportWidth();
int32_t ViewportHeight();
// Whether a face drawn now hides, by the depth test, what lies behind it: depth
// tested and written over the whole range, no blending, back faces culled;
// false too before any viewport was set.
bool DrawnFacesHide();

// The matrices and colour of the draws that follow.
void SetProjectionMatrix(const Matrix4& projection);
void SetModelViewMatrix(const Matrix4& modelView);
const Matrix4& ProjectionMatrix();
const Matrix4& ModelViewMatrix();
void SetDrawColour(float r, float g, float b, float a = 1.0f);
// The colour of the draws that follow: r, g, b, a.
const float* DrawColour();

// How fragments get their colour: the colour alone, a texture times the
// colour, or the colour where an ink mask (a one-channel texture) is set and
// nothing elsewhere (the screen text's glyphs).
enum class Shading { Colour, Texture, InkMask };
// Texture 0 with Shading::Texture draws the colour alone, as untextured
// fixed-function drawing did.
void UseShading(Shading shading, uint32_t texture = 0);

// Moves everything drawn next by (dx, dy) window pixels: thick outlines are
// thin lines drawn a few times side by side. Needs the viewport's size.
void SetPixelShift(float dx, float dy, int32_t viewportWidth, int32_t viewportHeight);

// Streams and draws: quads as 4 corners each (counter-clockwise from the front),
// triangles as 3, line segments as 2.
void DrawQuads(const DrawVertex* corners, size_t quadCount);
void DrawTriangles(const DrawVertex* corners, size_t vertexCount);
void DrawLines(const DrawVertex* ends, size_t vertexCount);

// Quads in runs of one texture, kept in vertex buffers on the GPU: the world's
// chunks. Build with AddQuad, then Upload; Draw binds each run's texture
// under Shading::Texture. Belongs to the context it was uploaded on.
class QuadMesh {
  public:
    QuadMesh() = default;
    QuadMesh(QuadMesh&& other) noexcept;
    QuadMesh& operator=(QuadMesh&& other) noexcept;
    QuadMesh(const QuadMesh&) = delete;
    QuadMesh& operator=(const QuadMesh&) = delete;
    ~QuadMesh() = default; // the buffers go with Free or the context

    void AddQuad(uint32_t texture, const DrawVertex corners[4]);
    void Upload();
    void Draw() const;
    void Free();
    bool Empty() const { return runs_.empty(); }
    size_t QuadCount() const { return quadCount_; }
    size_t BufferCount() const { return buffers_.size(); }
    // The texture of each run, in order.
    std::vector<uint32_t> RunTextures() const;

  private:
    friend class QuadPool;
    struct Run {
        uint32_t texture;
        size_t buffer;    // which of buffers_
        size_t firstQuad; // within that buffer
        size_t quadCount;
    };
    std::vector<Run> runs_;
    std::vector<uint32_t> buffers_;               // GL buffer names, after Upload
    std::vector<std::vector<DrawVertex>> staged_; // before Upload
    size_t quadCount_ = 0;
};

// Quads of many entries (the world's chunks) in one vertex buffer, drawn a
// frame at a time: Gather the entries in view, nearest first, and
// DrawGathered draws their runs ordered by their run order keys, each entry's
// runs in its own order and the entries in the order gathered within a key.
// A pool made to draw in one call does, with up to three textures under
// white (the chunks'), each corner carrying its texture's slot (the texels of every slot
// are fetched for each pixel, which pays where the pool's pixels are few
// against its changes of texture: in a viewport up to 1280 x 1024); otherwise
// a draw a run of one texture. Put
// replaces one entry alone, so an edit uploads only its own quads. Belongs to
// the context it drew on.
class QuadPool {
  public:
    enum class Calls { ATexture, One };
    explicit QuadPool(Calls calls = Calls::ATexture) : calls_(calls) {}
    // The quads of entry, taken from a mesh built but not uploaded; each of
    // its runs (in order) gets the key of runKeys, which never falls from one
    // run to the next.
    void Put(size_t entry, QuadMesh& staged, const std::vector<uint32_t>& runKeys);
    void Gather(size_t entry);
    void DrawGathered();
    void Free();
    // The draw calls the last DrawGathered made.
    size_t LastDrawCount() const { return lastDraws_; }

  private:
    struct Run {
        uint32_t key, texture;
        size_t firstQuad, quadCount; // within the entry
    };
    struct Entry {
        std::vector<Run> runs;
        std::vector<DrawVertex> corners;
        std::vector<float> slots;    // a corner's texture's slot
        size_t at = 0, capacity = 0; // its place in the buffer, in quads
        bool placed = false;
    };
    void Upload();
    void BuildIndices();
    float SlotOf(uint32_t texture);
    bool SlotsDrawable() const;
    void DrawSlotted();
    Calls calls_ = Calls::ATexture;
    std::vector<Entry> entries_;
    std::vector<uint32_t> slotTextures_; // each texture's slot, in order of first use
    uint32_t vertexBuffer_ = 0, slotBuffer_ = 0, indexBuffer_ = 0;
    size_t bufferQuads_ = 0, usedQuads_ = 0;
    bool bufferStale_ = true, indicesStale_ = true;
    std::vector<size_t> gathered_, drawnFrom_;
    struct Draw {
        uint32_t texture;
        size_t firstIndex, indexCount;
    };
    std::vector<Draw> draws_;
    size_t indicesCount_ = 0;
    size_t lastDraws_ = 0;
};

// Whether pools made to draw in one call may do so (they may unless turned
// off here, where the context allows): the tests compare the two ways.
void SetOneCallPools(bool allowed);

// The most quads one vertex buffer holds: their corners are counted with
// 16-bit indices.
constexpr size_t kQuadsPerBuffer = 16384;

// Every GL error raised since the last call, written to stderr after `where`;
// true when there was none. Debug builds check after each frame.
bool ReportGLErrors(const char* where);
