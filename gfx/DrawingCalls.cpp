// DrawingCalls: the draws that stream their corners: quads through the
// shared index buffer, triangles and lines. They bind through what
// gfx/DrawingLayer.cpp keeps bound for a frame.
#include "gfx/DrawingLayer.h"

#include "gfx/DrawingState.h"
#include "gfx/GL.h"

#include <algorithm>
#include <cstddef>

using namespace DrawingState;

// Binding comes first because glBufferData fills whichever array buffer is bound; each call
// replaces the whole store, so corners start at byte 0.
static void Stream(const DrawVertex* corners, size_t count) {
    PointAttributesAt(layer.streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(DrawVertex)), corners,
                 GL_STREAM_DRAW);
}

// The offset is in bytes: quad 2 starts at index 12, byte 24. The range must end within the
// kQuadsPerBuffer quads the shared indices cover.
void DrawingState::DrawQuadIndices(size_t firstQuad, size_t quadCount) {
    BindElementBuffer(layer.quadIndices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(firstQuad * 6 * sizeof(uint16_t)));
}

void DrawQuads(const DrawVertex* corners, size_t quadCount) {
    if (quadCount == 0 || !Ready())
        return;
    PrepareDraw();
    // A full batch has 65536 corners, the most 16-bit indices reach; 20000 quads go as 16384, then
    // 3616.
    for (size_t done = 0; done < quadCount; done += kQuadsPerBuffer) {
        const size_t batch = std::min(kQuadsPerBuffer, quadCount - done);
        Stream(corners + done * 4, batch * 4);
        DrawQuadIndices(0, batch);
    }
    ReleaseAttributes();
}

// Needs no batches, since glDrawArrays reads corners in order without indices.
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

// Counts ends, not segments: GL ignores an unpaired last one, so 5 ends draw 2 lines.
void DrawLines(const DrawVertex* ends, size_t vertexCount) {
    DrawStreamed(GL_LINES, ends, vertexCount);
}
