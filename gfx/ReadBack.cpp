// ReadBack: the frame just drawn read back from OpenGL as RGB bytes.
#include "gfx/ReadBack.h"

#include "gfx/GL.h"

#include <cstddef>

bool ReadBackFrame(int32_t width, int32_t height, std::vector<uint8_t>& rgb) {
    rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
#if !TOLVARA_GL_ES
    // GL ES reads the buffer being drawn; desktop GL is told which.
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
#endif
    // Rows packed byte-tight; the packing the caller had comes back after.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
#if TOLVARA_GL_ES
    // GL ES (WebGL) reads RGBA bytes everywhere, RGB only where the driver
    // offers it: read RGBA and drop the fourth byte.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgba(pixels * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t n = 0; n < pixels; ++n)
        for (size_t c = 0; c < 3; ++c)
            rgb[n * 3 + c] = rgba[n * 4 + c];
#else
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
#endif
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return glGetError() == GL_NO_ERROR;
}
