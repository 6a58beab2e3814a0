// QuadBuffers: the quad meshes (static vertex buffers in runs of one
// texture) and the quad pools (many entries in one buffer, the gathered
// ones drawn in one call through the slot program, or a few a texture):
// staged, uploaded, drawn, freed.
#include "gfx/DrawingLayer.h"

#include "gfx/DrawingState.h"
#include "gfx/GL.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using namespace DrawingState;

// ---- Quad meshes -----------------------------------------------------------

QuadMesh::QuadMesh(QuadMesh&& other) noexcept {
    *this = std::move(other);
}

QuadMesh& QuadMesh::operator=(QuadMesh&& other) noexcept {
    if (this != &other) {
        runs_ = std::move(other.runs_);
        buffers_ = std::move(other.buffers_);
        staged_ = std::move(other.staged_);
        quadCount_ = other.quadCount_;
        other.runs_.clear();
        other.buffers_.clear();
        other.staged_.clear();
        other.quadCount_ = 0;
    }
    return *this;
}

void QuadMesh::AddQuad(uint32_t texture, const DrawVertex corners[4]) {
    if (staged_.empty() || staged_.back().size() >= kQuadsPerBuffer * 4)
        staged_.emplace_back();
    const size_t buffer = staged_.size() - 1;
    const size_t quadInBuffer = staged_.back().size() / 4;
    if (runs_.empty() || runs_.back().texture != texture || runs_.back().buffer != buffer)
        runs_.push_back(Run{texture, buffer, quadInBuffer, 0});
    ++runs_.back().quadCount;
    staged_.back().insert(staged_.back().end(), corners, corners + 4);
    ++quadCount_;
}

std::vector<uint32_t> QuadMesh::RunTextures() const {
    std::vector<uint32_t> textures;
    for (const Run& run : runs_)
        textures.push_back(run.texture);
    return textures;
}

void QuadMesh::Upload() {
    if (!Ready())
        return;
    for (const std::vector<DrawVertex>& corners : staged_) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        BindArrayBuffer(name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(DrawVertex)),
                     corners.data(), GL_STATIC_DRAW);
        buffers_.push_back(name);
    }
    if (!bound.kept)
        BindArrayBuffer(0);
    staged_.clear();
}

void QuadMesh::Draw() const {
    if (runs_.empty() || buffers_.empty() || !Ready())
        return;
    size_t bound = buffers_.size();
    for (const Run& run : runs_) {
        UseShading(Shading::Texture, run.texture);
        PrepareDraw();
        if (run.buffer != bound) {
            PointAttributesAt(buffers_[run.buffer]);
            bound = run.buffer;
        }
        DrawQuadIndices(run.firstQuad, run.quadCount);
    }
    ReleaseAttributes();
}

void QuadMesh::Free() {
    if (!buffers_.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
        ForgetBindings(); // a deleted buffer is unbound, and its name may come back
    }
    *this = QuadMesh{};
}

// ---- Quad pools ------------------------------------------------------------

void QuadPool::Put(size_t entry, QuadMesh& staged, const std::vector<uint32_t>& runKeys) {
    if (entries_.size() <= entry)
        entries_.resize(entry + 1);
    Entry& e = entries_[entry];
    e.runs.clear();
    e.corners.clear();
    e.slots.clear();
    for (const std::vector<DrawVertex>& corners : staged.staged_)
        e.corners.insert(e.corners.end(), corners.begin(), corners.end());
    size_t before = 0; // quads of the staged buffers before a run's own
    size_t buffer = 0;
    for (size_t n = 0; n < staged.runs_.size(); ++n) {
        const QuadMesh::Run& run = staged.runs_[n];
        for (; buffer < run.buffer; ++buffer)
            before += staged.staged_[buffer].size() / 4;
        const uint32_t key = n < runKeys.size() ? runKeys[n] : runKeys.empty() ? 0 : runKeys.back();
        e.runs.push_back(Run{key, run.texture, before + run.firstQuad, run.quadCount});
        e.slots.resize(e.slots.size() + run.quadCount * 4, SlotOf(run.texture));
    }
    staged = QuadMesh{};
    const size_t quads = e.corners.size() / 4;
    indicesStale_ = true;
    if (e.placed && quads <= e.capacity) {
        if (!bufferStale_ && quads > 0 && Ready()) {
            BindArrayBuffer(vertexBuffer_);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(e.at * 4 * sizeof(DrawVertex)),
                            static_cast<GLsizeiptr>(e.corners.size() * sizeof(DrawVertex)),
                            e.corners.data());
            BindArrayBuffer(slotBuffer_);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(e.at * 4 * sizeof(float)),
                            static_cast<GLsizeiptr>(e.slots.size() * sizeof(float)),
                            e.slots.data());
            if (!bound.kept)
                BindArrayBuffer(0);
        }
        return;
    }
    // A new place at the end, with room for the entry to grow by an edit or two.
    e.at = usedQuads_;
    e.capacity = quads + quads / 4 + 8;
    e.placed = true;
    usedQuads_ += e.capacity;
    bufferStale_ = true;
}

void QuadPool::Gather(size_t entry) {
    if (entry < entries_.size() && !entries_[entry].runs.empty())
        gathered_.push_back(entry);
}

// Every entry into a buffer of its own size, the places packed anew.
void QuadPool::Upload() {
    size_t at = 0;
    for (Entry& e : entries_) {
        const size_t quads = e.corners.size() / 4;
        e.at = at;
        e.capacity = quads + quads / 4 + 8;
        e.placed = true;
        at += e.capacity;
    }
    usedQuads_ = bufferQuads_ = at;
    std::vector<DrawVertex> all(at * 4);
    std::vector<float> slots(at * 4, 0.0f);
    for (const Entry& e : entries_) {
        std::copy(e.corners.begin(), e.corners.end(), all.begin() + static_cast<long>(e.at * 4));
        std::copy(e.slots.begin(), e.slots.end(), slots.begin() + static_cast<long>(e.at * 4));
    }
    if (vertexBuffer_ == 0)
        glGenBuffers(1, &vertexBuffer_);
    BindArrayBuffer(vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(DrawVertex)),
                 all.data(), GL_STATIC_DRAW);
    if (slotBuffer_ == 0)
        glGenBuffers(1, &slotBuffer_);
    BindArrayBuffer(slotBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(slots.size() * sizeof(float)),
                 slots.data(), GL_STATIC_DRAW);
    bufferStale_ = false;
    indicesStale_ = true;
}

// The gathered runs, ordered by key (the gathering order kept within one),
// as the corners of one index buffer and one draw a key.
void QuadPool::BuildIndices() {
    struct Placed {
        uint32_t key;
        size_t order;
        const Run* run;
        size_t at;
    };
    std::vector<Placed> placed;
    for (size_t n = 0; n < gathered_.size(); ++n) {
        const Entry& e = entries_[gathered_[n]];
        for (const Run& run : e.runs)
            placed.push_back(Placed{run.key, n, &run, e.at});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.key < b.key; });
    std::vector<uint32_t> indices;
    draws_.clear();
    for (const Placed& p : placed) {
        if (draws_.empty() || draws_.back().texture != p.run->texture)
            draws_.push_back(Draw{p.run->texture, indices.size(), 0});
        for (size_t q = 0; q < p.run->quadCount; ++q) {
            const uint32_t first = static_cast<uint32_t>((p.at + p.run->firstQuad + q) * 4);
            const uint32_t corners[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            indices.insert(indices.end(), corners, corners + 6);
        }
        draws_.back().indexCount = indices.size() - draws_.back().firstIndex;
    }
    if (indexBuffer_ == 0)
        glGenBuffers(1, &indexBuffer_);
    BindElementBuffer(indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4),
                 indices.data(), GL_STREAM_DRAW);
    drawnFrom_ = gathered_;
    indicesCount_ = indices.size();
    indicesStale_ = false;
}

static bool oneCallPools = true;
// A software renderer fetches the texels of every slot for each pixel. In a
// browser, where a change between draws costs most, the one call drew a
// 1024 x 768 frame in two thirds of the time; on the desktop, at 1920 x 1080,
// it was no faster and took a tenth more of the processor. Above this many
// pixels a frame draws a texture at a time.
static constexpr int64_t kMostPixelsForOneCall = int64_t{1280} * 1024;

void SetOneCallPools(bool allowed) {
    oneCallPools = allowed;
}

float QuadPool::SlotOf(uint32_t texture) {
    auto found = std::find(slotTextures_.begin(), slotTextures_.end(), texture);
    if (found == slotTextures_.end())
        found = slotTextures_.insert(found, texture);
    return static_cast<float>(found - slotTextures_.begin());
}

// Every texture a slot, none missing (a picture that did not load draws the
// colour alone, which only a draw of its own does), under white.
bool QuadPool::SlotsDrawable() const {
    const int64_t pixels = int64_t{layer.viewport[0]} * layer.viewport[1];
    return calls_ == Calls::One && oneCallPools && pixels <= kMostPixelsForOneCall &&
           layer.slotDrawing && layer.uintIndices && slotTextures_.size() <= kSlotCount &&
           std::find(slotTextures_.begin(), slotTextures_.end(), 0u) == slotTextures_.end() &&
           DrawingUnderWhite();
}

// The pool's textures on the units of their slots, unit 0 left active.
static void BindSlotTextures(const std::vector<uint32_t>& textures) {
    size_t active = 0;
    for (size_t unit = 0; unit < textures.size(); ++unit) {
        GLuint& held = unit == 0 ? bound.texture : bound.unitTextures[unit];
        if (bound.kept && held == textures[unit])
            continue;
        if (unit != active)
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        active = unit;
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
        held = textures[unit];
    }
    if (active != 0)
        glActiveTexture(GL_TEXTURE0);
}

// All the gathered runs in one draw, their order kept.
void QuadPool::DrawSlotted() {
    BindSlotTextures(slotTextures_);
    UseProgram(kSlotTexture);
    PointAttributesAt(vertexBuffer_);
    BindArrayBuffer(slotBuffer_);
    glEnableVertexAttribArray(kSlotAttribute);
    glVertexAttribPointer(kSlotAttribute, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
    BindElementBuffer(indexBuffer_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indicesCount_), GL_UNSIGNED_INT, nullptr);
    // The other programs have no slot attribute.
    glDisableVertexAttribArray(kSlotAttribute);
    lastDraws_ = 1;
}

void QuadPool::DrawGathered() {
    lastDraws_ = 0;
    if (gathered_.empty() || !Ready()) {
        gathered_.clear();
        return;
    }
    if (bufferStale_)
        Upload();
    if (!layer.uintIndices) {
        // Without 32-bit indices each entry draws on its own, the attributes
        // pointed at its place in the buffer.
        for (size_t entry : gathered_) {
            const Entry& e = entries_[entry];
            PointAttributesAt(vertexBuffer_, e.at * 4 * sizeof(DrawVertex));
            for (const Run& run : e.runs) {
                UseShading(Shading::Texture, run.texture);
                PrepareDraw();
                DrawQuadIndices(run.firstQuad, run.quadCount);
                ++lastDraws_;
            }
        }
        ReleaseAttributes();
        gathered_.clear();
        return;
    }
    if (indicesStale_ || gathered_ != drawnFrom_)
        BuildIndices();
    if (SlotsDrawable()) {
        DrawSlotted();
        ReleaseAttributes();
        gathered_.clear();
        return;
    }
    PointAttributesAt(vertexBuffer_);
    BindElementBuffer(indexBuffer_);
    for (const Draw& draw : draws_) {
        UseShading(Shading::Texture, draw.texture);
        PrepareDraw();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(draw.firstIndex * sizeof(uint32_t)));
    }
    lastDraws_ = draws_.size();
    ReleaseAttributes();
    gathered_.clear();
}

void QuadPool::Free() {
    if (vertexBuffer_ != 0)
        glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_ != 0)
        glDeleteBuffers(1, &indexBuffer_);
    if (slotBuffer_ != 0)
        glDeleteBuffers(1, &slotBuffer_);
    ForgetBindings(); // a deleted buffer is unbound, and its name may come back
    *this = QuadPool{calls_};
}
