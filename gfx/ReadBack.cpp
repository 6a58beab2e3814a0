// ReadBack: the frame just drawn read back from OpenGL as RGB bytes.
#include "gfx/ReadBack.h"

#include <GL/gl.h>

#include <cstddef>

bool ReadBackFrame(int32_t width, int32_t height, std::vector<uint8_t>& rgb) {
    rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    while (glGetError() != GL_NO_ERROR) {
    }
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopClientAttrib();
    glPopAttrib();
    return glGetError() == GL_NO_ERROR;
}
