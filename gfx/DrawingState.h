// DrawingState: what the drawing layer's files share (gfx/DrawingLayer.cpp,
// its start, its state, the bindings a frame keeps and the programs' use;
// gfx/DrawingPrograms.cpp, the shaders and the programs made from them;
// gfx/DrawingCalls.cpp, the streamed draws; gfx/QuadBuffers.cpp, the
// quad meshes and pools): the programs, the layer's state and what a frame
// has bound. Only these files include this header.
#pragma once

#include "gfx/GL.h"
#include "gfx/Matrix4.h"

#include <cstddef>
#include <string>

namespace DrawingState {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTexCoordAttribute = 1;
constexpr GLuint kSlotAttribute = 2;
// The programs: one for each Shading, then the texture under white, then the
// pools' textures by slot.
constexpr int kShadingCount = 3;
constexpr int kPlainTexture = kShadingCount;
constexpr int kSlotTexture = kShadingCount + 1;
constexpr int kProgramCount = kShadingCount + 2;
// The texture units the slot program samples, as its text names them.
constexpr int kSlotCount = 3;

struct Program {
    GLuint name = 0;
    GLint matrix = -1, colour = -1, pixelShift = -1, texture = -1;
    unsigned matrixVersion = 0, colourVersion = 0, shiftVersion = 0; // what it was given last
};

struct LayerState {
    bool started = false;
    Program programs[kProgramCount];
    GLuint streamBuffer = 0;
    GLuint quadIndices = 0;
    int current = -1; // the program in use, -1 for none known
    Matrix4 projection = IdentityMatrix();
    Matrix4 modelView = IdentityMatrix();
    Matrix4 product = IdentityMatrix();
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float shift[2] = {0.0f, 0.0f};
    unsigned matrixVersion = 1, colourVersion = 1, shiftVersion = 1;
    bool uintIndices = false; // 32-bit indices drawable
    bool slotDrawing = false; // the slot program linked and has its units
    // The fixed state as set through this layer; GL's defaults to begin with.
    bool enabled[3] = {false, false, false};
    bool cullFront = false, depthEqualToo = false, depthWrite = true;
    float depthRange[2] = {0.0f, 1.0f};
    int32_t viewport[2] = {0, 0};
};
extern LayerState layer;

// What a frame has bound (kNone: not known, bind again).
constexpr GLuint kNone = ~0u;
struct Bindings {
    bool kept = false;                                       // in a frame: bind only what changes
    GLuint array = kNone, elements = kNone, texture = kNone; // texture: unit 0's
    GLuint unitTextures[kSlotCount] = {kNone, kNone, kNone}; // [0] unused
    GLuint pointedAt = kNone; // the buffer the vertex arrays read, on
    size_t pointedBase = 0;   // and their first corner's byte offset in it
};
extern Bindings bound;

// ---- gfx/DrawingPrograms.cpp ----

// Compiles and links every program into layer.programs; false, with the
// reason, when one the layer cannot draw without fails.
bool MakePrograms(std::string& reason);

// ---- gfx/DrawingLayer.cpp ----

// Starts the layer on first use; a layer that cannot start says so once.
bool Ready();
// Whether the colour is opaque white (a texture drawn as it is).
bool DrawingUnderWhite();
// Makes program chosen current and hands it what changed since it last drew.
void UseProgram(int chosen);
// The chosen shading's program with its uniforms, and the chosen texture bound.
void PrepareDraw();

// Forgets what is bound (kept or not, as it was).
void ForgetBindings();
void BindArrayBuffer(GLuint buffer);
void BindElementBuffer(GLuint buffer);
// The vertex arrays on, reading the corners from byte base of a buffer.
void PointAttributesAt(GLuint buffer, size_t base = 0);
// No array enabled and no buffer bound.
void ReleaseBindings();
// After a draw: outside a frame nothing stays bound; in one, all of it.
void ReleaseAttributes();

// ---- gfx/DrawingCalls.cpp ----

// Quads firstQuad on of the bound corners, through the shared index buffer.
void DrawQuadIndices(size_t firstQuad, size_t quadCount);

} // namespace DrawingState
