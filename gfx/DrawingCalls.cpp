// DrawingCalls: what a frame keeps bound (the buffers, the vertex arrays'
// source) so that it binds again only what changes, and the draws that
// stream their corners: quads through the shared index buffer, triangles
// and lines.
#include "gfx/DrawingLayer.h"

#include "gfx/DrawingState.h"
#include "gfx/GL.h"

#include <algorithm>
#include <cstddef>

using namespace DrawingState;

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

// ---- Drawing ---------------------------------------------------------------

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

static void Stream(const DrawVertex* corners, size_t count) {
    PointAttributesAt(layer.streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(DrawVertex)), corners,
                 GL_STREAM_DRAW);
}

void DrawingState::DrawQuadIndices(size_t firstQuad, size_t quadCount) {
    BindElementBuffer(layer.quadIndices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(firstQuad * 6 * sizeof(uint16_t)));
}

void DrawQuads(const DrawVertex* corners, size_t quadCount) {
    if (quadCount == 0 || !Ready())
        return;
    PrepareDraw();
    for (size_t done = 0; done < quadCount; done += kQuadsPerBuffer) {
        const size_t batch = std::min(kQuadsPerBuffer, quadCount - done);
        Stream(corners + done * 4, batch * 4);
        DrawQuadIndices(0, batch);
    }
    ReleaseAttributes();
}

static void DrawStreamed(GLenum mode, const DrawVertex* corners, size_t count) {
    if (count == 0 || !Ready())
        return;
    PrepareDraw();
    Stream(corners, count);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ReleaseAttributes();
}

void DrawTriangles(const DrawVertex* corners, size_t vertexCount) {
    DrawStreamed(GL_TRIANGLES, corners, vertexCount);
}

void DrawLines(const DrawVertex* ends, size_t vertexCount) {
    DrawStreamed(GL_LINES, ends, vertexCount);
}
