// Unit1: the game runtime: window, rendering context, messages, main loop and
// the composition of every frame.
#include "game/Unit1.h"

#include "gfx/FontUnit.h"
#include "gfx/Textures.h"
#include "platform/Platform.h"
#include "world/MapandVars.h"
#include "world/myFunctions.h"

#include <GL/gl.h>
#include <GL/glu.h>

const char* const kGameWindowTitle = "Tolvara v0.1 BETA by tolvara@example.org";
const char* const kCreditLine = "Tolvara v0.1 BETA";

static constexpr int kKeyEscape = 27;
static constexpr int kStartColumn = 40;
static constexpr int kStartRow = 19;

// What RunGame has acquired so far, so that an error half-way through start-up
// releases exactly that.
static bool windowCreated = false;
static bool contextCreated = false;
static bool fontListsBuilt = false;

static void RunMainLoop();

// ---- Start-up --------------------------------------------------------------

void RunGame() {
    // From before the mode switch on, an interrupt or terminate asks the game
    // to close, so that it leaves through ShutdownRendering and gives the
    // display its mode back. One that comes during start-up (while a picture's
    // message box waits for its answer, say) ends the game at its first cycle.
    CatchCloseSignals(true);
    try {
        if (GameSettings.FullScreen)
            SwitchDisplayMode(GameSettings.ResWidth, GameSettings.ResHeight,
                              GameSettings.ColorBits);
        CreateGameWindow(kGameWindowTitle, GameSettings.ResWidth, GameSettings.ResHeight,
                         GameSettings.FullScreen, GameSettings.ColorBits);
        windowCreated = true;
        // The size the window was created with, known before any drawing.
        GetClientSize(ScreenWidth, ScreenHeight);
        SetupRendering();
        ShowGameWindow();
        RunMainLoop();
    } catch (...) {
        ShutdownRendering();
        CatchCloseSignals(false);
        throw;
    }
    ShutdownRendering();
    CatchCloseSignals(false);
}

void SetupRendering() {
    CreateRenderingContext();
    contextCreated = true;
    SetupScene();
}

void SetupScene() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    CreateFontLists();
    fontListsBuilt = true;
    LoadStartupTextures();
    ReadLevelOne("Data/Level.dat");
    ReadLevelTwo("Data/Level2.dat");
    PlaceViewer(kStartColumn, kStartRow);
}

void LoadStartupTextures() {
    struct StartupTexture {
        const char* path;
        uint32_t* slot;
        bool nearest; // magnify without blending: the sky faces
    };
    const StartupTexture table[] = {
        {"Data/Wall.jpg", &TexWall, false},     {"Data/FR.jpg", &TexFront, true},
        {"Data/BK.jpg", &TexBack, true},        {"Data/LF.jpg", &TexLeft, true},
        {"Data/RT.jpg", &TexRight, true},       {"Data/DN.jpg", &TexDown, false},
        {"Data/UP.jpg", &TexUp, true},          {"Data/muro.jpg", &TexMuro, false},
        {"Data/muro01.jpg", &TexMuro01, false}, {"Data/muro02.jpg", &TexMuro02, false},
        {"Data/piso01.jpg", &TexPiso01, false},
    };
    for (const StartupTexture& entry : table) {
        TextureFromFile(entry.path, *entry.slot);
        // Acts on the texture just loaded, which is still bound.
        if (entry.nearest)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}

// ---- Messages --------------------------------------------------------------

void ResizeView(int32_t width, int32_t height) {
    ScreenWidth = width;
    ScreenHeight = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A minimised window has height 0: the aspect becomes infinite or NaN,
    // which GL tolerates; the program must not stop over it.
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 250.0);
    glMatrixMode(GL_MODELVIEW);
}

static void SetKey(int32_t code, bool held) {
    if (code >= 0 && code < 256)
        Keys[code] = held;
}

void GameWndProc(const PlatformMessage& message) {
    switch (message.kind) {
    case MessageKind::Size:
        ResizeView(message.a, message.b);
        break;
    case MessageKind::Close:
        PostQuitMessage(); // the window itself goes in ShutdownRendering
        break;
    case MessageKind::KeyDown:
        SetKey(message.a, true);
        break;
    case MessageKind::KeyUp:
        SetKey(message.a, false);
        break;
    case MessageKind::MouseMove:
        TurnView(message.a, message.b);
        break;
    case MessageKind::Quit:
    case MessageKind::Other:
        break;
    }
}

// ---- The main loop ---------------------------------------------------------

// One message, one movement step and one frame per cycle, as fast as frames
// can be drawn; the frame's duration sets the next step's length.
static void RunMainLoop() {
    bool done = false;
    while (!done) {
        PlatformMessage message{};
        if (TakeOneMessage(message)) {
            if (message.kind == MessageKind::Quit)
                done = true;
            GameWndProc(message);
        }
        if (Keys[kKeyEscape])
            done = true;
        ApplyMovement();
        uint32_t t0 = TickCount();
        RenderFrame();
        uint32_t t1 = TickCount();
        FrameTime = static_cast<float>(t1 - t0);
    }
}

// ---- The frame -------------------------------------------------------------

void RenderFrame() {
    constexpr double kFovY = 45.0;      // degrees
    constexpr double kWorldNear = 0.5;  // world units
    constexpr double kWorldFar = 250.0; // world units
    constexpr double kMapNear = -1.0;   // the map's points sit at z = -1, in front
    constexpr double kMapFar = 50.0;
    constexpr float kStoreyHeight = 6.0f;
    constexpr int kStoreys = 4;
    constexpr int kTowerFullStoreys = 3; // then a parapet on the top slab
    constexpr int32_t kCreditLineY = 20;
    // A window of height 0 gives an infinite or NaN aspect; GL takes it and
    // draws nothing, and the frame still completes.
    const double aspect = static_cast<double>(ScreenWidth) / static_cast<double>(ScreenHeight);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The sky turns with the view but never moves with the viewer. With depth
    // testing off it writes no depth either, so everything drawn later covers it.
    glMatrixMode(GL_MODELVIEW);
    LoadViewRotation();
    glDisable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    DrawSky();
    glEnable(GL_DEPTH_TEST);

    // The minimap in window pixels, y up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, ScreenWidth, 0.0, ScreenHeight, kMapNear, kMapFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glCullFace(GL_FRONT);
    DrawMinimap();

    // The world.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    gluPerspective(kFovY, aspect, kWorldNear, kWorldFar);
    glMatrixMode(GL_MODELVIEW);
    LoadViewRotation();
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glTranslatef(PosX, PosY, PosZ);
    DrawGroundAndFence();
    glColor3f(1.0f, 1.0f, 1.0f);

    for (int32_t n = 0; n < WallCount; ++n) {
        const TMapItem& w = Walls[static_cast<size_t>(n)];
        DrawBox(w.Tex, w.X, w.Y, w.Z);
    }
    for (int32_t n = 0; n < FloorCount; ++n) {
        const TMapItem& f = Floors[static_cast<size_t>(n)];
        DrawFloorTile(TexPiso01, f.X, f.Y, f.Z);
    }
    // Each level-two item repeats on four storeys; what stands on a storey's
    // slab starts one storey height above the slab's own offset.
    for (int k = 0; k < kStoreys; ++k) {
        const float o = kStoreyHeight * static_cast<float>(k);
        for (int32_t n = 0; n < SlabCount; ++n) {
            const TMapItem& i = Slabs[static_cast<size_t>(n)];
            DrawSlab(TexPiso01, i.X, i.Y + o, i.Z);
        }
        for (int32_t n = 0; n < RailCount; ++n) {
            const TMapItem& i = Rails[static_cast<size_t>(n)];
            DrawLowBox(i.Tex, i.X, i.Y + o + kStoreyHeight, i.Z);
            DrawSlab(TexPiso01, i.X, i.Y + o, i.Z);
        }
        for (int32_t n = 0; n < TowerCount; ++n) {
            const TMapItem& i = Towers[static_cast<size_t>(n)];
            if (k < kTowerFullStoreys)
                DrawBox(i.Tex, i.X, i.Y + o + kStoreyHeight, i.Z);
            else
                DrawLowBox(i.Tex, i.X, i.Y + o + kStoreyHeight, i.Z);
            DrawSlab(TexPiso01, i.X, i.Y + o, i.Z);
        }
    }

    DrawText2D(ScreenWidth / 2, kCreditLineY, ScreenWidth, ScreenHeight, kCreditLine);
    SwapGameBuffers();
}

// ---- Shut-down -------------------------------------------------------------

void ShutdownRendering() {
    if (GameSettings.FullScreen)
        RestoreDisplayMode();
    if (fontListsBuilt)
        FreeFontLists();
    fontListsBuilt = false;
    if (contextCreated)
        DeleteRenderingContext();
    contextCreated = false;
    if (windowCreated)
        DestroyGameWindow();
    windowCreated = false;
}
