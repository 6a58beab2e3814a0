// DrawingLayer: every drawing call of the shader renderer, on what OpenGL ES
// 2.0, WebGL 1 and desktop OpenGL 2.1 share: three small GLSL ES 1.00
// programs, vertex buffers (never client-side arrays), 16-bit indices, and no
// line wider than 1. The rest of gfx/ draws through these few calls: set the
// matrices and the colour, choose a shading and texture, draw quads from a
// buffer.
//
// Owns the programs, a buffer that streams small batches each frame, and the
// index buffer every batch of quads shares, from the first draw on the
// current context until StopDrawingLayer. Keeps the projection and model-view
// matrices and the colour the next draw uses, as fixed-function GL kept them.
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

// Leaves no program in use (the frame ends with it), so that a test's own
// reference drawing on the same context is not disturbed.
void EndShaderDrawing();

// The depth range of the draws that follow (glDepthRange, or glDepthRangef
// in GL ES).
void SetDepthRange(float nearValue, float farValue);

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

  private:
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

// The most quads one vertex buffer holds: their corners are counted with
// 16-bit indices.
constexpr size_t kQuadsPerBuffer = 16384;

// Every GL error raised since the last call, written to stderr after `where`;
// true when there was none. Debug builds check after each frame.
bool ReportGLErrors(const char* where);
