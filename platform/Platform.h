// Platform: the game's only door to the operating system, a contract of a few
// seams that each target fills: desktop/Sdl*.cpp (SDL2, a file a seam),
// web/Browser*.cpp (the browser, a file a seam), and platform/null/ (no window, no input,
// a clock the test drives: what tests without a window link, and where a new
// target starts). The game sees plain functions and PlatformMessage values;
// no module below the targets includes SDL or emscripten. Each seam has its header, with a table of
// what a backend gives:
//   platform/Window.h      the game window and its drawing surface
//   platform/Input.h       the window's messages: keys, mouse, controllers
//   platform/Clock.h       time and waiting
//   platform/Ending.h      ending at once, and message boxes
//   platform/Audio.h       sound out
//   platform/Network.h     one WebSocket connection to a town server
// with platform/OpenGLVersion.h the OpenGL needed, and platform/TestHooks.h
// what tests replace.
#pragma once

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Ending.h"
#include "platform/Input.h"
#include "platform/Network.h"
#include "platform/OpenGLVersion.h"
#include "platform/TestHooks.h"
#include "platform/Window.h"
