// OpenGLVersion: whether a context's GL_VERSION is enough for the game, and
// what the player is told when it is not. Plain text work, shared by the
// desktop's platform (SDL) and the page's (WebGL 1, "OpenGL ES 2.0 (WebGL
// 1.0 ...)"). Owns no state.
#include "platform/OpenGLVersion.h"

#include <cstdio>
#include <cstring>
#include <string>

bool OpenGLVersionEnough(const char* version) {
    if (version == nullptr)
        return false;
    // "OpenGL ES 2.0 ..." for GL ES, which has everything needed from 2.0 on;
    // "major.minor[.release] [vendor text]" for desktop GL, which needs 2.1.
    static const char kEsPrefix[] = "OpenGL ES ";
    const bool es = std::strncmp(version, kEsPrefix, sizeof kEsPrefix - 1) == 0;
    if (es)
        version += sizeof kEsPrefix - 1;
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    const int wantMinor = es ? 0 : kNeededOpenGLMinor;
    return major > kNeededOpenGLMajor || (major == kNeededOpenGLMajor && minor >= wantMinor);
}

std::string OpenGLTooOldMessage(const char* version) {
    const std::string found = version == nullptr || *version == '\0'
                                  ? std::string("no version at all")
                                  : std::string("OpenGL ") + version;
    return "Tolvara needs OpenGL " + std::to_string(kNeededOpenGLMajor) + "." +
           std::to_string(kNeededOpenGLMinor) + " or newer; this display offers " + found + ".";
}
