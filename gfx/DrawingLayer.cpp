// DrawingLayer: the programs, a streaming buffer, a shared quad index buffer
// and the quad pools over GL ES 2.0 / desktop GL 2.1.
#include "gfx/DrawingLayer.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

// ---- Programs --------------------------------------------------------------

// GLSL ES 1.00; a desktop GL 2.1 compiles the same text as GLSL 1.20, which
// knows no precision qualifiers.
#if TOLVARA_GL_ES
static const char* const kVertexPreamble = "#version 100\n";
static const char* const kFragmentPreamble = "#version 100\n"
                                             "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                             "precision highp float;\n"
                                             "#else\n"
                                             "precision mediump float;\n"
                                             "#endif\n";
#else
static const char* const kVertexPreamble = "#version 120\n";
static const char* const kFragmentPreamble = "#version 120\n";
#endif

// With SLOTTED defined, for the pools: their corners carry the slot of their
// texture as well.
static const char* const kVertexShader = R"(
attribute vec3 aPosition;
attribute vec2 aTexCoord;
uniform mat4 uMatrix;
uniform vec2 uPixelShift;
varying vec2 vTexCoord;
#ifdef SLOTTED
attribute float aSlot;
varying float vSlot;
#endif
void main() {
    gl_Position = uMatrix * vec4(aPosition, 1.0);
    gl_Position.xy += uPixelShift * gl_Position.w;
    vTexCoord = aTexCoord;
#ifdef SLOTTED
    vSlot = aSlot;
#endif
}
)";

static const char* const kColourShader = R"(
uniform vec4 uColour;
void main() {
    gl_FragColor = uColour;
}
)";

static const char* const kTextureShader = R"(
uniform sampler2D uTexture;
uniform vec4 uColour;
varying vec2 vTexCoord;
void main() {
    gl_FragColor = texture2D(uTexture, vTexCoord) * uColour;
}
)";

// The texture alone, for textures drawn under white (the world, the sky): a
// software renderer spends a tenth of its time on a textured pixel on the
// multiply this leaves out.
static const char* const kPlainTextureShader = R"(
uniform sampler2D uTexture;
varying vec2 vTexCoord;
void main() {
    gl_FragColor = texture2D(uTexture, vTexCoord);
}
)";

// Up to three textures under white in one draw (the chunks': the two walls'
// and the floor's), each face taking the one its slot names: between draws a
// software renderer behind a browser pays for any change of state more than
// for the pixels of a whole chunk. All three corners of a face carry the same
// slot, so the branch is the same across a face and the texture's filtering
// sees the same neighbours as on its own. A software renderer runs every
// branch for every pixel, so each slot costs a texel fetch a pixel: there are
// no more slots than the chunks need (kSlotCount), and a pool of more
// textures draws a texture at a time.
static const char* const kSlotTextureShader = R"(
uniform sampler2D uSlots[3];
varying vec2 vTexCoord;
varying float vSlot;
void main() {
    vec4 texel;
    if (vSlot < 0.5)
        texel = texture2D(uSlots[0], vTexCoord);
    else if (vSlot < 1.5)
        texel = texture2D(uSlots[1], vTexCoord);
    else
        texel = texture2D(uSlots[2], vTexCoord);
    gl_FragColor = texel;
}
)";

static const char* const kInkMaskShader = R"(
uniform sampler2D uTexture;
uniform vec4 uColour;
varying vec2 vTexCoord;
void main() {
    if (texture2D(uTexture, vTexCoord).a < 0.5)
        discard;
    gl_FragColor = uColour;
}
)";

static constexpr GLuint kPositionAttribute = 0;
static constexpr GLuint kTexCoordAttribute = 1;
static constexpr GLuint kSlotAttribute = 2;
// The programs: one for each Shading, then the texture under white, then the
// pools' textures by slot.
static constexpr int kShadingCount = 3;
static constexpr int kPlainTexture = kShadingCount;
static constexpr int kSlotTexture = kShadingCount + 1;
static constexpr int kProgramCount = kShadingCount + 2;
// The texture units the slot program samples, as its text names them.
static constexpr int kSlotCount = 3;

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
static LayerState layer;

// What a frame has bound (kNone: not known, bind again).
constexpr GLuint kNone = ~0u;
struct Bindings {
    bool kept = false;                                       // in a frame: bind only what changes
    GLuint array = kNone, elements = kNone, texture = kNone; // texture: unit 0's
    GLuint unitTextures[kSlotCount] = {kNone, kNone, kNone}; // [0] unused
    GLuint pointedAt = kNone; // the buffer the vertex arrays read, on
    size_t pointedBase = 0;   // and their first corner's byte offset in it
};
static Bindings bound;

static void ForgetBindings() {
    const bool kept = bound.kept;
    bound = Bindings{};
    bound.kept = kept;
}

static void BindArrayBuffer(GLuint buffer) {
    if (bound.kept && bound.array == buffer)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    bound.array = buffer;
}

static void BindElementBuffer(GLuint buffer) {
    if (bound.kept && bound.elements == buffer)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    bound.elements = buffer;
}

// In a browser every question about a shader or a program waits for the GPU
// process to answer: all the shaders are compiled and the programs linked
// first, and only then is each asked whether it linked, once; a shader's own
// log is read only when its program did not link.
static GLuint CompileShader(GLenum kind, const char* preamble, const char* body,
                            const char* defines = "") {
    const GLuint shader = glCreateShader(kind);
    const char* parts[3] = {preamble, defines, body};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    return shader;
}

static void LinkProgram(Program& program, GLuint vertex, GLuint fragment, bool slotted) {
    program.name = glCreateProgram();
    glAttachShader(program.name, vertex);
    glAttachShader(program.name, fragment);
    glBindAttribLocation(program.name, kPositionAttribute, "aPosition");
    glBindAttribLocation(program.name, kTexCoordAttribute, "aTexCoord");
    if (slotted)
        glBindAttribLocation(program.name, kSlotAttribute, "aSlot");
    glLinkProgram(program.name);
}

// Whether the program linked; if not, why, from the first of its shaders
// that did not compile, or from the link itself.
static bool Linked(const Program& program, const GLuint* shaders, size_t shaderCount,
                   std::string& reason) {
    GLint linked = GL_FALSE;
    glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return true;
    char log[1024] = {};
    for (size_t n = 0; n < shaderCount; ++n) {
        GLint compiled = GL_FALSE;
        glGetShaderiv(shaders[n], GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            glGetShaderInfoLog(shaders[n], sizeof log, nullptr, log);
            reason = std::string("a shader does not compile: ") + log;
            return false;
        }
    }
    glGetProgramInfoLog(program.name, sizeof log, nullptr, log);
    reason = std::string("a program does not link: ") + log;
    return false;
}

// A linked program's uniforms, its samplers on their units.
static void FindUniforms(Program& program) {
    program.matrix = glGetUniformLocation(program.name, "uMatrix");
    program.colour = glGetUniformLocation(program.name, "uColour");
    program.pixelShift = glGetUniformLocation(program.name, "uPixelShift");
    program.texture = glGetUniformLocation(program.name, "uTexture");
    glUseProgram(program.name);
    if (program.texture >= 0)
        glUniform1i(program.texture, 0);
    const GLint slots = glGetUniformLocation(program.name, "uSlots");
    if (slots >= 0) {
        const GLint units[kSlotCount] = {0, 1, 2};
        glUniform1iv(slots, kSlotCount, units);
    }
    glUseProgram(0);
}

// Every program, the slot program only where the context has the texture
// units for it: without it the pools draw a texture at a time, the same
// picture in more draws. False, with the reason, when one of the others
// cannot be had.
static bool MakePrograms(std::string& reason) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    const int count = units >= kSlotCount ? kProgramCount : kSlotTexture;
    const char* const bodies[kProgramCount] = {kColourShader, kTextureShader, kInkMaskShader,
                                               kPlainTextureShader, kSlotTextureShader};
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexPreamble, kVertexShader);
    const GLuint slotVertex =
        CompileShader(GL_VERTEX_SHADER, kVertexPreamble, kVertexShader, "#define SLOTTED\n");
    GLuint fragments[kProgramCount] = {};
    for (int n = 0; n < count; ++n) {
        fragments[n] = CompileShader(GL_FRAGMENT_SHADER, kFragmentPreamble, bodies[n]);
        LinkProgram(layer.programs[n], n == kSlotTexture ? slotVertex : vertex, fragments[n],
                    n == kSlotTexture);
    }
    bool made = true;
    for (int n = 0; n < count && made; ++n) {
        const GLuint shaders[2] = {n == kSlotTexture ? slotVertex : vertex, fragments[n]};
        std::string why;
        if (!Linked(layer.programs[n], shaders, 2, why)) {
            if (n != kSlotTexture) {
                reason = why;
                made = false;
            } else {
                std::fprintf(stderr, "tolvara: the world is drawn a texture at a time: %s\n",
                             why.c_str());
                glDeleteProgram(layer.programs[n].name);
                layer.programs[n] = Program{};
            }
        } else {
            FindUniforms(layer.programs[n]);
            layer.slotDrawing = layer.slotDrawing || n == kSlotTexture;
        }
    }
    // The programs keep what they were linked from.
    glDeleteShader(vertex);
    glDeleteShader(slotVertex);
    for (int n = 0; n < count; ++n)
        glDeleteShader(fragments[n]);
    return made;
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

static void ReleaseBindings();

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
static bool Ready() {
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
static bool DrawingUnderWhite() {
    const float* c = layer.colour;
    return c[0] == 1.0f && c[1] == 1.0f && c[2] == 1.0f && c[3] == 1.0f;
}

static void UseProgram(int chosen);

static void UseProgramOf(Shading shading) {
    UseProgram(shading == Shading::Texture && DrawingUnderWhite() ? kPlainTexture
                                                                  : static_cast<int>(shading));
}

static void UseProgram(int chosen) {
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
static void PrepareDraw() {
    UseProgramOf(shadingChosen);
    if (shadingChosen != Shading::Colour && (!bound.kept || bound.texture != textureChosen)) {
        glBindTexture(GL_TEXTURE_2D, textureChosen);
        bound.texture = textureChosen;
    }
}

// ---- Drawing ---------------------------------------------------------------

// The vertex arrays on, reading the corners from byte base of a buffer.
static void PointAttributesAt(GLuint buffer, size_t base = 0) {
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
static void ReleaseBindings() {
    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kTexCoordAttribute);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ForgetBindings();
}

// After a draw: outside a frame nothing stays bound; in one, all of it.
static void ReleaseAttributes() {
    if (!bound.kept)
        ReleaseBindings();
}

static void Stream(const DrawVertex* corners, size_t count) {
    PointAttributesAt(layer.streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(DrawVertex)), corners,
                 GL_STREAM_DRAW);
}

static void DrawQuadIndices(size_t firstQuad, size_t quadCount) {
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
