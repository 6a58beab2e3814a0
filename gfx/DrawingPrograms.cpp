// DrawingPrograms: the drawing layer's GLSL ES 1.00 programs (a colour, a
// texture under a colour, the glyph atlas's ink, a texture under white, and
// the quad pools' textures by slot), compiled and linked when the layer
// starts, each asked once whether it linked.
#include "gfx/DrawingState.h"

#include "gfx/GL.h"

#include <cstdio>
#include <string>

using namespace DrawingState;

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
bool DrawingState::MakePrograms(std::string& reason) {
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
