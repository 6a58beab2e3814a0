// The drawing tests' fixture and helpers.
#include "tests/support/GLTest.h"

#include "edit/EditMode.h"
#include "game/GameRuntime.h"
#include "platform/Platform.h"

#include "gfx/GL.h"

#include <cstdlib>
#include <string>
#include <vector>

// Puts up the off-screen GL context and clean world and edit state around each drawing test, and
// makes small opaque textures for it. The message box texts sit in one file-wide vector: the
// installed handler appends to it and the accessor hands out a reference to it. The context is
// created before the view is sized, and textures need that context too.
static std::vector<std::string> recordedBoxes;

std::vector<std::string>& RecordedMessageBoxes() {
    return recordedBoxes;
}

void RecordMessageBoxes() {
    recordedBoxes.clear();
    SetMessageBoxHandler([](const std::string& caption, const std::string& text) {
        recordedBoxes.push_back(caption + "|" + text);
    });
}

bool Near(Rgba pixel, uint8_t r, uint8_t g, uint8_t b, int tolerance) {
    // The limit is inclusive: with a tolerance of 8, a channel of 48 still matches 40 and 49 does
    // not.
    return std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance &&
           std::abs(pixel.b - b) <= tolerance;
}

void GLTest::SetUp() {
    ResetWorldState();
    ResetEditMode();
    RecordMessageBoxes();
    gl = std::make_unique<OffscreenGL>(640, 480);
    SizeWindow(640, 480);
}

void GLTest::TearDown() {
    gl.reset();
    SetMessageBoxHandler(nullptr);
    ResetWorldState();
    ResetEditMode();
}

void GLTest::SizeWindow(int width, int height) {
    ResizeView(width, height);
}

uint32_t GLTest::SolidTexture(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t texels[4][3] = {{r, g, b}, {r, g, b}, {r, g, b}, {r, g, b}};
    return Texture2x2(texels);
}

uint32_t Texture2x2(const uint8_t texels[4][3]) {
    uint8_t pixels[2 * 2 * 4];
    for (int i = 0; i < 4; ++i) {
        pixels[i * 4 + 0] = texels[i][0];
        pixels[i * 4 + 1] = texels[i][1];
        pixels[i * 4 + 2] = texels[i][2];
        pixels[i * 4 + 3] = 255;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Nearest filtering keeps the four texels from blending. The default minifying filter would
    // also need mipmaps, and only level 0 is uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}
