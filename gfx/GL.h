// GL: the one OpenGL header of the program, and the flavour it draws with.
//
// Every file that calls OpenGL includes this one instead of the system's
// header. The desktop draws with OpenGL 2.1; the page (emscripten's WebGL 1)
// and a build with TOLVARA_GLES2 defined draw with OpenGL ES 2.0. The drawing
// code uses only what the two share, and asks TOLVARA_GL_ES where they differ
// (the shaders' preamble, the depth range call, which buffer is read back).
#pragma once

// The shader and buffer calls of OpenGL 2.0 are declared by glext.h.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#if defined(__EMSCRIPTEN__) || defined(TOLVARA_GLES2)
#define TOLVARA_GL_ES 1
#else
#define TOLVARA_GL_ES 0
#endif
