// OpenGLVersion: the OpenGL the game needs, and what the player is told when
// the display offers less. Both backends check the context they make with it.
#pragma once

#include <string>

// The OpenGL the game draws with: 2.1 (or OpenGL ES 2.0).
constexpr int kNeededOpenGLMajor = 2;
constexpr int kNeededOpenGLMinor = 1;
// Whether a GL_VERSION string ("2.1 Mesa 22.3.6", "OpenGL ES 2.0 ...") is
// at least that; false for none or an unreadable one.
bool OpenGLVersionEnough(const char* version);
// What the player is told when it is not: the version needed and the one found.
std::string OpenGLTooOldMessage(const char* version);
