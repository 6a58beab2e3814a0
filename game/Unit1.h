// Unit1: the game runtime: window, rendering context, messages, main loop and
// the composition of every frame.
//
// Owns the game window and its rendering context for the length of RunGame.
// Reads GameSettings, writes ScreenWidth/ScreenHeight, Keys, FrameTime and the
// texture slots of the world state.
#pragma once

#include <cstdint>

struct PlatformMessage;

// The title of the game window.
extern const char* const kGameWindowTitle;
// The credit line printed on top of every frame.
extern const char* const kCreditLine;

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

// The drawing state every frame starts from: depth test, texturing, face culling.
void SetupDrawingState();

// Loads the eleven pictures into their texture slots, in start-up order.
void LoadStartupTextures();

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

// Draws one whole frame and presents it.
void RenderFrame();

// Draws one whole frame into the back buffer without presenting it.
void DrawFrame();

// Releases what SetupRendering acquired, in reverse order.
void ShutdownRendering();
