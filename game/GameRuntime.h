// GameRuntime: the game runtime: window, rendering context, messages and the
// main loop, which presents a frame (gfx/Frame) every cycle.
//
// Owns the game window and its rendering context for the length of RunGame,
// and the start-up choices (GameSettings) the setup dialog writes. Writes
// ScreenWidth/ScreenHeight (gfx/Projection), the texture slots
// (gfx/Materials) and, through game/Controls, the key and controller state.
#pragma once

#include <cstdint>

struct PlatformMessage;

// The start-up choices written by the setup dialog.
struct TGameSettings {
    bool FullScreen;
    int32_t ResWidth;
    int32_t ResHeight;
    int32_t ColorBits;
};
extern TGameSettings GameSettings;

// Puts the whole shared state back to its start: the item lists, the viewer
// and FrameTime, the client size, keys, controllers and mouse settings, the
// texture slots and GameSettings (tests use it between cases).
void ResetWorldState();

// The title of the game window.
extern const char* const kGameWindowTitle;
// Runs one game from the chosen settings until Escape or a close request.
// Everything it set up is torn down before it returns, also when it throws
// (LevelFileError, PlatformError).
void RunGame();

// Creates the rendering context and loads the font, the textures, the levels
// and the viewer's start place.
void SetupRendering();

// What start-up does once a rendering context is current: the drawing state,
// the font, the textures, the levels, the world's display lists and the
// viewer's start place.
void SetupScene();

// Takes the new client size: viewport and perspective projection.
void ResizeView(int32_t width, int32_t height);

// The game window's message handler.
void GameWndProc(const PlatformMessage& message);

// One cycle of the main loop: every pending message, one movement step, one
// frame, and the wait that paces the cycles (game/FramePacing). True when the
// game is over (Escape or a quit request).
bool RunGameCycle();

// Runs cycles, paced to the chosen rate, until the game is over.
void RunMainLoop();

// Draws one whole frame (gfx/Frame, with edit mode's overlays) and presents it.
void RenderFrame();

// Releases what SetupRendering acquired, in reverse order.
void ShutdownRendering();
