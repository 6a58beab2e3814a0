// DrawingLayer: the layer's start and stop on a context, the frame that
// keeps what it bound (the buffers, the vertex arrays' source) so that it
// binds again only what changes, the state the next draw runs under (the
// matrices, the fixed state, the colour), the program and texture a draw
// uses, and the GL errors said. The programs are in gfx/DrawingPrograms.cpp,
// the streamed draws in gfx/DrawingCalls.cpp, the quad meshes and pools in
// gfx/QuadBuffers.cpp (sharing gfx/DrawingState.h).
#include "gfx/DrawingLayer.h"

#include "gfx/DrawingState.h"
#include "gfx/GL.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace DrawingState;

LayerState DrawingState::layer;

Bindings DrawingState::bound;

void DrawingState::ForgetBindings() {
    const bool kept = bound.kept;
    bound = Bindings{};
    bound.kept = kept;
}

void DrawingState::BindArrayBuffer(GLuint buffer) {
    if (bound.kept && bound.array == buffer)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    bound.array = buffer;
}

void DrawingState::BindElementBuffer(GLuint buffer) {
    if (bound.kept && bound.elements == buffer)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    bound.elements = buffer;
}

// The vertex arrays on, reading the corners from byte base of a buffer.
void DrawingState::PointAttributesAt(GLuint buffer, size_t base) {
    BindArrayBuffer(buffer);
    if (bound.kept && bound.pointedAt == buffer && bound.pointedBase == base)
        return;
    if (!bound.kept || bound.pointedAt == kNone) {
        glEnableVertexAttribArray(kPositionAttribute);
        glEnableVertexAttribArray(kTexCoordAttribute);
    }
    glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(DrawVertex),
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, x)));
    glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex),
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, s)));
    bound.pointedAt = buffer;
    bound.pointedBase = base;
}

// No array enabled and no buffer bound, so that fixed-function drawing on
// the same context (the tests' reference) is not disturbed.
void DrawingState::ReleaseBindings() {
    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kTexCoordAttribute);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ForgetBindings();
}

// After a draw: outside a frame nothing stays bound; in one, all of it.
void DrawingState::ReleaseAttributes() {
    if (!bound.kept)
        ReleaseBindings();
}

bool StartDrawingLayer(std::string& reason) {
    if (layer.started)
        return true;
    if (!MakePrograms(reason)) {
        StopDrawingLayer();
        return false;
    }
    glGenBuffers(1, &layer.streamBuffer);
    // Corners 4q .. 4q + 3 of quad q make two triangles; every batch of quads
    // starts at quad 0 of its buffer and shares these.
    std::vector<uint16_t> indices(kQuadsPerBuffer * 6);
    for (size_t q = 0; q < kQuadsPerBuffer; ++q) {
        const uint16_t first = static_cast<uint16_t>(q * 4);
        const uint16_t corners[6] = {
            first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
            first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
        std::memcpy(&indices[q * 6], corners, sizeof corners);
    }
    glGenBuffers(1, &layer.quadIndices);
    BindElementBuffer(layer.quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                 indices.data(), GL_STATIC_DRAW);
    if (!bound.kept)
        BindElementBuffer(0);
#if TOLVARA_GL_ES
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    layer.uintIndices =
        extensions != nullptr && std::strstr(extensions, "OES_element_index_uint") != nullptr;
#else
    layer.uintIndices = true;
#endif
    layer.started = true;
    layer.current = -1;
    return true;
}

void StopDrawingLayer() {
    for (Program& program : layer.programs)
        if (program.name != 0)
            glDeleteProgram(program.name);
    if (layer.streamBuffer != 0)
        glDeleteBuffers(1, &layer.streamBuffer);
    if (layer.quadIndices != 0)
        glDeleteBuffers(1, &layer.quadIndices);
    if (layer.started)
        glUseProgram(0);
    layer = LayerState{};
    ForgetBindings();
}

void BeginShaderDrawing() {
    ForgetBindings();
    bound.kept = true;
}

void EndShaderDrawing() {
    const bool kept = bound.kept;
    bound.kept = false;
    if (!layer.started)
        return;
    if (kept)
        ReleaseBindings();
    glUseProgram(0);
    layer.current = -1;
}

void TextureBoundElsewhere() {
    bound.texture = kNone;
}

// Starts the layer on first use; a layer that cannot start says so once.
bool DrawingState::Ready() {
    if (layer.started)
        return true;
    static bool told = false;
    std::string reason;
    if (StartDrawingLayer(reason))
        return true;
    if (!told)
        std::fprintf(stderr, "tolvara: nothing can be drawn: %s\n", reason.c_str());
    told = true;
    return false;
}

// ---- State -----------------------------------------------------------------

void SetProjectionMatrix(const Matrix4& projection) {
    layer.projection = projection;
    ++layer.matrixVersion;
}

void SetModelViewMatrix(const Matrix4& modelView) {
    layer.modelView = modelView;
    ++layer.matrixVersion;
}

const Matrix4& ProjectionMatrix() {
    return layer.projection;
}

const Matrix4& ModelViewMatrix() {
    return layer.modelView;
}

void SetDepthRange(float nearValue, float farValue) {
    layer.depthRange[0] = nearValue;
    layer.depthRange[1] = farValue;
#if TOLVARA_GL_ES
    glDepthRangef(nearValue, farValue);
#else
    glDepthRange(nearValue, farValue);
#endif
}

void SetEnabled(Toggle toggle, bool on) {
    static const GLenum kCapabilities[3] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND};
    const GLenum capability = kCapabilities[static_cast<int>(toggle)];
    layer.enabled[static_cast<int>(toggle)] = on;
    on ? glEnable(capability) : glDisable(capability);
}

bool Enabled(Toggle toggle) {
    return layer.enabled[static_cast<int>(toggle)];
}

void CullFrontFaces(bool front) {
    layer.cullFront = front;
    glCullFace(front ? GL_FRONT : GL_BACK);
}

void SetDepthPassesEqual(bool equalToo) {
    layer.depthEqualToo = equalToo;
    glDepthFunc(equalToo ? GL_LEQUAL : GL_LESS);
}

bool DepthPassesEqual() {
    return layer.depthEqualToo;
}

void SetDepthWrite(bool on) {
    layer.depthWrite = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void SetViewport(int32_t width, int32_t height) {
    layer.viewport[0] = width;
    layer.viewport[1] = height;
    glViewport(0, 0, width, height);
}

int32_t ViewportWidth() {
    return layer.viewport[0];
}

int32_t ViewportHeight() {
    return layer.viewport[1];
}

bool DrawnFacesHide() {
    return Enabled(Toggle::DepthTest) && layer.depthWrite && Enabled(Toggle::FaceCulling) &&
           !Enabled(Toggle::Blending) && !layer.cullFront && layer.depthRange[0] == 0.0f &&
           layer.depthRange[1] == 1.0f && layer.viewport[0] > 0 && layer.viewport[1] > 0;
}

const float* DrawColour() {
    return layer.colour;
}

void SetDrawColour(float r, float g, float b, float a) {
    const float colour[4] = {r, g, b, a};
    if (std::memcmp(colour, layer.colour, sizeof colour) == 0)
        return;
    std::memcpy(layer.colour, colour, sizeof colour);
    ++layer.colourVersion;
}

void SetPixelShift(float dx, float dy, int32_t viewportWidth, int32_t viewportHeight) {
    // Clip coordinates span 2 across the viewport.
    layer.shift[0] = viewportWidth > 0 ? 2.0f * dx / static_cast<float>(viewportWidth) : 0.0f;
    layer.shift[1] = viewportHeight > 0 ? 2.0f * dy / static_cast<float>(viewportHeight) : 0.0f;
    ++layer.shiftVersion;
}

// Makes the program of a shading current and hands it what changed since it
// last drew. A texture under opaque white is drawn as it is, which is the
// same picture: every texel times 1.
bool DrawingState::DrawingUnderWhite() {
    const float* c = layer.colour;
    return c[0] == 1.0f && c[1] == 1.0f && c[2] == 1.0f && c[3] == 1.0f;
}

static void UseProgramOf(Shading shading) {
    UseProgram(shading == Shading::Texture && DrawingUnderWhite() ? kPlainTexture
                                                                  : static_cast<int>(shading));
}

void DrawingState::UseProgram(int chosen) {
    Program& program = layer.programs[chosen];
    if (layer.current != chosen) {
        glUseProgram(program.name);
        layer.current = chosen;
    }
    if (program.matrixVersion != layer.matrixVersion) {
        layer.product = MultiplyMatrices(layer.projection, layer.modelView);
        glUniformMatrix4fv(program.matrix, 1, GL_FALSE, layer.product.m);
        program.matrixVersion = layer.matrixVersion;
    }
    if (program.colour >= 0 && program.colourVersion != layer.colourVersion) {
        glUniform4fv(program.colour, 1, layer.colour);
        program.colourVersion = layer.colourVersion;
    }
    if (program.shiftVersion != layer.shiftVersion) {
        glUniform2fv(program.pixelShift, 1, layer.shift);
        program.shiftVersion = layer.shiftVersion;
    }
}

static Shading shadingChosen = Shading::Colour;
static GLuint textureChosen = 0;

void UseShading(Shading shading, uint32_t texture) {
    shadingChosen = shading;
    textureChosen = texture;
    if (shading != Shading::Colour && texture == 0)
        shadingChosen = Shading::Colour;
}

// The chosen program with its uniforms, and the chosen texture bound.
void DrawingState::PrepareDraw() {
    UseProgramOf(shadingChosen);
    if (shadingChosen != Shading::Colour && (!bound.kept || bound.texture != textureChosen)) {
        glBindTexture(GL_TEXTURE_2D, textureChosen);
        bound.texture = textureChosen;
    }
}

// ---- Errors ----------------------------------------------------------------

bool ReportGLErrors(const char* where) {
    bool none = true;
    // A lost context can report errors for ever; a few say enough.
    for (int n = 0; n < 16; ++n) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        std::fprintf(stderr, "tolvara: GL error 0x%04x %s\n", static_cast<unsigned>(error), where);
        none = false;
    }
    return none;
}
