// GameRuntime: the game runtime: window, rendering context, messages and the
// main loop, which presents a frame (gfx/Frame) every cycle.
//
// Owns the game window and its rendering context for the length of RunGame,
// and the start-up choices (GameSettings) the setup dialog writes. Writes
// ScreenWidth/ScreenHeight (gfx/Projection), the texture slots
// (gfx/Materials) and, through game/Controls, the key and controller state.
#pragma once

#include "gfx/Frame.h"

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
// texture slots and GameSettings, and the next cycle draws as the first one
// does (tests use it between cases).
void ResetWorldState();

// The title of the game window.
extern const char* const kGameWindowTitle;
// Runs one game from the chosen settings until Escape or a close request:
// StartGame, RunGameCycle until it says the game is over, EndGame.
// Everything it set up is torn down before it returns, also when it throws
// (LevelFileError, PlatformError).
void RunGame();

// The pieces of RunGame, for a loop driven from outside (the page runs one
// cycle an animation frame). StartGame: the close signals, the display mode,
// the window, the rendering context and the scene, the shown window and the
// main loop's start; when it throws, what it set up is torn down again.
void StartGame();
// After the last cycle (or a cycle that threw): keeps unsaved edits, releases
// what StartGame acquired and lets the close signals go.
void EndGame();

// Creates the rendering context and loads the font, the textures, the levels
// and the viewer's start place.
void SetupRendering();

// What start-up does once a rendering context is current: the drawing state,
// the font, the textures, the levels, the world's vertex buffers and the
// viewer's start place.
void SetupScene();

// Takes the new client size: viewport and perspective projection.
void ResizeView(int32_t width, int32_t height);

// The game window's message handler.
void GameWndProc(const PlatformMessage& message);

// One cycle of the main loop: every pending message, one movement step, one
// frame when the picture would change, and the wait that paces the cycles
// or, without a frame, blocks on messages (game/FramePacing). True when the
// game is over (Escape or a quit request).
bool RunGameCycle();

// Makes the next cycle draw the first frame and starts the pacing.
void StartMainLoop();

// StartMainLoop, then cycles, paced to the chosen rate, until the game is over.
void RunMainLoop();

// Whether the last cycle drew a frame; a loop driven from outside asks for
// the next cycle only when it did, or when a message or NextTimedChange comes.
bool LastCycleDrew();
// When the picture next changes by itself (the edit message going), on the
// pacing clock (ClockNow); 0: nothing timed ahead, or the window is hidden.
int64_t NextTimedChange();

// What the frame shows over the world: edit mode's lines and outlines, the
// last message, and the part of the controls F1 shows, laid out for the
// overlays' width (gfx/Projection's OverlayWidth).
FrameOverlays GameFrameOverlays();

// Which part of the controls F1 shows over the frame: 0 for none, else
// 1 to the number of ControlsScreens.
int HelpScreenShown();

// Draws one whole frame (gfx/Frame, with GameFrameOverlays) and presents it.
void RenderFrame();

// Releases what SetupRendering acquired, in reverse order.
void ShutdownRendering();
