// GlDriverPreload: the display's OpenGL driver loaded on a thread of its own
// while the pictures are decoded and SDL starts, so that the game window's
// OpenGL finds it loaded.
#pragma once

// Sets SDL's environment first (nothing may change the environment while the
// thread runs), then on the thread opens a connection of its own to the
// display and asks the GLX library for the screen's extensions: that loads
// the GL vendor library and its driver, which stay loaded for SDL's OpenGL.
// The thread does nothing when there is no display or no libGL (SDL then says
// why, as before).
void StartLoadingGlDriver();
// Whether that thread may still run.
bool LoadingGlDriver();
// Waits for the thread and closes its connection; the driver stays loaded
// while a context of the game's uses it. Safe when none was started.
void FinishLoadingGlDriver();
