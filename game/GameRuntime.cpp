// GameRuntime: the game runtime: window, rendering context, messages and the
// main loop, which presents a frame (gfx/Frame) every cycle.
#include "game/GameRuntime.h"

#include "game/Controls.h"
#include "edit/EditMode.h"
#include "game/FramePacing.h"
#include "game/LevelReload.h"
#include "game/Screenshots.h"
#include "game/SharedTown.h"
#include "game/Sounds.h"

#include "gfx/DrawingLayer.h"
#include "gfx/FontUnit.h"
#include "gfx/Frame.h"
#include "gfx/Materials.h"
#include "gfx/Minimap.h"
#include "gfx/Projection.h"
#include "gfx/Surroundings.h"
#include "gfx/WorldLists.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/SavedFiles.h"
#include "platform/StartupSteps.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"
#include "world/WorldReset.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

const char* const kGameWindowTitle = "Tolvara v0.1 BETA by tolvara@example.org";

// Far more than any burst of input between two frames, and still a bound: a
// flood of messages cannot hold the frame back for ever.
static constexpr int kMaxMessagesPerCycle = 100000;

TGameSettings GameSettings = {};

// Something the frame shows changed other than the view (the first frame, a
// size, an expose, an edit, F5): the next cycle in a shown window draws.
static bool pictureChanged = true;
// When the picture next changes by itself (the edit message going), on the
// pacing clock; 0: nothing timed ahead.
static int64_t timedChange = 0;
// Whether the last cycle drew a frame.
static bool lastCycleDrew = false;
// The part of the controls F1 shows; 0: none.
static int helpScreen = 0;
// Whether this game's first frame has been marked as a start-up step.
static bool firstFrameMarked = false;

void ResetWorldState() {
    ResetWorld();
    ScreenWidth = ScreenHeight = 0;
    ResetControlState();
    ResetTextureSlots();
    GameSettings = {};
    ResetSounds();
    pictureChanged = true;
    timedChange = 0;
    lastCycleDrew = false;
    helpScreen = 0;
}

// What RunGame has acquired so far, so that an error half-way through start-up
// releases exactly that.
static bool windowCreated = false;
static bool contextCreated = false;
static bool fontListsBuilt = false;

// ---- Start-up --------------------------------------------------------------

void StartGame() {
    // From before the mode switch on, an interrupt or terminate asks the game
    // to close, so that it leaves through ShutdownRendering and gives the
    // display its mode back. One that comes during start-up (while a picture's
    // message box waits for its answer, say) ends the game at its first cycle.
    // Whatever ends it at once keeps the edits first.
    SetWorkBeforeEndingAtOnce(KeepUnsavedEdits);
    CatchCloseSignals(true);
    // The pictures are decoded while the window and its context are made.
    StartPreparingStartupTextures();
    try {
        if (GameSettings.FullScreen)
            SwitchDisplayMode(GameSettings.ResWidth, GameSettings.ResHeight,
                              GameSettings.ColorBits);
        CreateGameWindow(kGameWindowTitle, GameSettings.ResWidth, GameSettings.ResHeight,
                         GameSettings.FullScreen, GameSettings.ColorBits);
        windowCreated = true;
        MarkStartupStep("window");
        // The size the window was created with, known before any drawing.
        GetClientSize(ScreenWidth, ScreenHeight);
        SetupRendering();
        ShowGameWindow();
        StartMainLoop();
    } catch (...) {
        EndGame();
        throw;
    }
}

void EndGame() {
    StopPreparingStartupTextures(); // a start that failed before the pictures
    StopSounds();
    LeaveSharedTown();
    KeepUnsavedEdits();
    ShutdownRendering();
    CatchCloseSignals(false);
}

void RunGame() {
    StartGame();
    try {
        while (!RunGameCycle()) {
        }
    } catch (...) {
        EndGame();
        throw;
    }
    EndGame();
}

void SetupRendering() {
    CreateRenderingContext();
    contextCreated = true;
    MarkStartupStep("context");
    FramePasses = FramePassesFromEnvironment();
    SetWorldDrawing(WorldDrawingFromEnvironment(CurrentWorldDrawing()));
    SetupScene();
}

void SetupScene() {
    SetupDrawingState();
    // The shaders compiled now, while the GL has nothing else queued: their
    // checks wait for the GL (in the page, for the browser's GPU process),
    // and behind the pictures' upload they would wait for that too. One that
    // fails is told at the first draw.
    std::string shadersProblem;
    StartDrawingLayer(shadersProblem);
    MarkStartupStep("drawing state");
    CreateFontLists();
    fontListsBuilt = true;
    MarkStartupStep("font");
    LoadStartupTextures();
    MarkStartupStep("textures");
    ReadLevelOne("Data/Level.dat");
    ReadLevelTwo("Data/Level2.dat");
    MarkStartupStep("levels");
    BuildWorldLists();
    PlaceViewer(kStartColumn, kStartRow);
    MarkStartupStep("world lists");
}

// ---- Messages --------------------------------------------------------------

void ResizeView(int32_t width, int32_t height) {
    ScreenWidth = width;
    ScreenHeight = height;
    ApplyViewSize(width, height);
}

// F5: the level files read again; the viewer stays where they are. A file
// that cannot be read leaves the world as it was, and so do unsaved edits.
static void ReloadLevelsKey() {
    if (InSharedTown()) {
        SayInEditMode("F5: a shared town comes from its server, not from the level files");
        return;
    }
    if (HasUnsavedEdits()) {
        SayInEditMode("F5: not read again: save (Ctrl+S) or undo (Ctrl+Z) the edits first");
        std::fprintf(stderr, "tolvara: F5: not read again: there are unsaved edits; save them "
                             "with Ctrl+S or undo them with Ctrl+Z first.\n");
        return;
    }
    const std::string folder = LevelFolder();
    std::string reason;
    if (!ReloadLevels(folder + "/Level.dat", folder + "/Level2.dat", reason)) {
        SayInEditMode("F5: cannot read the levels again: " + reason);
        std::fprintf(stderr,
                     "tolvara: F5: cannot read the levels again: %s; the world stays as it was.\n",
                     reason.c_str());
        return;
    }
    BuildWorldLists(); // the world's vertex buffers are built again from the item lists
    ReadEditedFilesAgain();
    SayInEditMode("F5: the levels were read again from " + folder + "/");
    std::fprintf(stderr, "tolvara: F5: the levels were read again from %s/.\n", folder.c_str());
    if (HitsObstacle(kHereNotAStep))
        std::fprintf(stderr, "tolvara: F5: you now stand inside a wall or block and cannot "
                             "walk; move it and press F5 again.\n");
}

// F12: the frame as it stands, drawn again into the back buffer (the swap
// leaves that buffer undefined) and saved; the window goes on showing the
// same picture. Done here, outside the timed frame, so the save does not
// lengthen the next movement step.
static void SaveScreenshotKey() {
    DrawFrame(GameFrameOverlays());
    std::string reason;
    std::string path = SaveFrameScreenshot(ScreenWidth, ScreenHeight, reason);
    if (path.empty()) {
        SayInEditMode("F12: no screenshot: " + reason);
        std::fprintf(stderr, "tolvara: F12: no screenshot: %s.\n", reason.c_str());
    } else {
        SayInEditMode("F12: screenshot " + SavedFileWhere(SavedFile::Screenshot, path));
        std::fprintf(stderr, "tolvara: F12: screenshot saved as %s\n",
                     EscapeForMessage(path).c_str());
    }
}

// The actions the messages of this cycle pressed, for its movement step.
static ActionSet pressedThisCycle;

// The keys for level authors and players that act once per press.
static void ActOnKeyPress(const ActionSet& pressed) {
    if (pressed.test(static_cast<size_t>(Action::ReloadLevels))) {
        ReloadLevelsKey();
        pictureChanged = true;
    } else if (pressed.test(static_cast<size_t>(Action::Screenshot))) {
        SaveScreenshotKey();
        pictureChanged = true; // it says where the picture went
    }
    if (pressed.test(static_cast<size_t>(Action::Mute)))
        ToggleMute();
    if (pressed.test(static_cast<size_t>(Action::Help))) {
        const int screens = static_cast<int>(ControlsScreens().size());
        helpScreen = helpScreen >= screens ? 0 : helpScreen + 1;
        pictureChanged = true;
    }
}

// Edit mode's keys and mouse buttons, each with its sound. True when edit
// mode acted on one, so that the picture shows it.
static bool ActOnEditCommands(const EditCommandSet& pressed) {
    bool acted = false;
    for (size_t n = 0; n < pressed.size(); ++n) {
        if (!pressed.test(n))
            continue;
        const EditCommand command = static_cast<EditCommand>(n);
        EditOutcome outcome;
        if (!SharedTownTakes(command, outcome)) {
            outcome = EditModeDo(command);
            SharedTownEdited(outcome);
        }
        SoundOfEdit(outcome);
        acted = acted || outcome.Acted();
    }
    return acted;
}

void GameWndProc(const PlatformMessage& message) {
    switch (message.kind) {
    case MessageKind::Size:
        ResizeView(message.width, message.height);
        pictureChanged = true;
        break;
    case MessageKind::Close:
        PostQuitMessage(); // the window itself goes in ShutdownRendering
        break;
    case MessageKind::KeyDown: {
        const Pressed pressed = TakeControlMessage(message);
        pressedThisCycle |= pressed.actions;
        ActOnKeyPress(pressed.actions);
        if (ActOnEditCommands(pressed.edits))
            pictureChanged = true;
        break;
    }
    case MessageKind::KeyUp:
        TakeControlMessage(message);
        break;
    case MessageKind::MouseMove:
        if (GameWindowFocused()) // no mouse look in the background
            LookWithMouse(message.dx, message.dy);
        break;
    case MessageKind::Visible:
        NoteWindowMessage(message);
        // Shown again, restored or exposed: what was on the screen is gone.
        if (message.shown)
            pictureChanged = true;
        break;
    case MessageKind::Focus:
        NoteWindowMessage(message);
        TakeControlMessage(message);
        break;
    case MessageKind::PadAdded:
    case MessageKind::PadRemoved:
    case MessageKind::PadAxis:
    case MessageKind::PadButtonUp:
        pressedThisCycle |= TakeControlMessage(message).actions;
        break;
    case MessageKind::PadButtonDown: {
        const Pressed pressed = TakeControlMessage(message);
        pressedThisCycle |= pressed.actions;
        ActOnKeyPress(pressed.actions); // Y: the sound off or on
        break;
    }
    case MessageKind::MouseDown:
        if (ActOnEditCommands(TakeControlMessage(message).edits))
            pictureChanged = true;
        break;
    case MessageKind::MouseUp:
    case MessageKind::Quit:
    case MessageKind::Other:
        break;
    }
}

// ---- The main loop ---------------------------------------------------------

// The earlier of two times to wake at, where 0 is none.
static int64_t EarliestWake(int64_t one, int64_t other) {
    if (one == 0 || other == 0)
        return one == 0 ? other : one;
    return one < other ? one : other;
}

// Every message that is waiting, then one movement step and one frame, then
// the wait that paces the cycles: input never queues up behind slow frames,
// and what arrives during the wait acts in the next cycle. Leaving (Escape, a
// controller's Back) is looked at after each message, so a press and release
// between two frames still ends the game; the cycle that ends it still moves.
// A key pressed and let go between two frames still moves the viewer by one
// step. The frame is drawn only when the picture would change: the view
// moved or turned, something else it shows changed, or the edit message's
// time ran out (--fps 0 draws every cycle); otherwise the cycle blocks on
// messages. A hidden or minimised window draws nothing; one without the
// keyboard focus does not move.
bool RunGameCycle() {
    bool done = ActionHeld(Action::Leave);
    pressedThisCycle.reset();
    const ViewPose viewBefore = CurrentViewPose();
    PlatformMessage message{};
    for (int taken = 0; !done && taken < kMaxMessagesPerCycle && TakeOneMessage(message); ++taken) {
        if (message.kind == MessageKind::Quit)
            done = true;
        GameWndProc(message);
        if (ActionHeld(Action::Leave))
            done = true;
    }
    // What the town's server sent since the last cycle shows in this one.
    if (SharedTownCycle())
        pictureChanged = true;
    if (GameWindowShown() && GameWindowFocused()) {
        ApplyMovement(pressedThisCycle);
        SoundsOfWalking(LastWalk().wanted, LastWalk().moved);
    } else {
        SoundsOfWalking(0, 0);
    }
    SoundsWhileShown(GameWindowShown());
    const bool timedChangeDue = timedChange != 0 && ClockNow() >= timedChange;
    const bool draw = GameWindowShown() && (pictureChanged || timedChangeDue ||
                                            CurrentViewPose() != viewBefore || DrawsEveryCycle());
    lastCycleDrew = draw;
    if (draw) {
        RenderFrame();
        pictureChanged = false;
        timedChange = EditMessageEndsAt();
    }
    // The sounds are read once the first frame is on the screen.
    if (firstFrameMarked && !SoundsStarted())
        StartSounds();
    // The whole cycle's length, the wait included, sets the next step's length.
    // A hidden window waits for being shown, which draws anyway.
    // The next attempt to reach a lost town's server wakes a still picture too.
    EndGameCycle(draw, EarliestWake(GameWindowShown() ? timedChange : 0, SharedTownWakeAt()));
    return done;
}

void StartMainLoop() {
    pictureChanged = true; // the first frame
    firstFrameMarked = false;
    timedChange = 0;
    lastCycleDrew = false;
    StartFramePacing();
}

void RunMainLoop() {
    StartMainLoop();
    while (!RunGameCycle()) {
    }
}

bool LastCycleDrew() {
    return lastCycleDrew;
}

int64_t NextTimedChange() {
    return EarliestWake(GameWindowShown() ? timedChange : 0, SharedTownWakeAt());
}

// ---- The frame -------------------------------------------------------------

// The shared town's invites above the help, each address cut into lines that
// fit the overlay (a character of the screen text is 10 pixels wide).
static void AddInvites(std::vector<std::string>& help) {
    const Invites invites = SharedTownInvites();
    const size_t fits = static_cast<size_t>(std::max(8, OverlayWidth() / 10 - 2));
    std::vector<std::string> lines;
    const std::pair<const char*, const std::string*> kinds[] = {
        {"Invite to build:", &invites.build}, {"Invite to watch:", &invites.watch}};
    for (const auto& invite : kinds) {
        if (invite.second->empty())
            continue;
        lines.push_back(invite.first);
        for (size_t at = 0; at < invite.second->size(); at += fits)
            lines.push_back(invite.second->substr(at, fits));
    }
    help.insert(help.begin(), lines.begin(), lines.end());
}

FrameOverlays GameFrameOverlays() {
    FrameOverlays overlays = EditFrameOverlays(OverlayWidth());
    if (helpScreen > 0) {
        const std::vector<std::vector<std::string>> screens = ControlsScreens();
        if (static_cast<size_t>(helpScreen) <= screens.size())
            overlays.help = screens[static_cast<size_t>(helpScreen) - 1];
        // Above the shortest screen, where no line of the help is pushed off.
        const auto shortest = std::min_element(
            screens.begin(), screens.end(),
            [](const auto& one, const auto& other) { return one.size() < other.size(); });
        if (shortest != screens.end() && shortest - screens.begin() + 1 == helpScreen)
            AddInvites(overlays.help);
    }
    const std::string town = SharedTownLine();
    if (!town.empty())
        overlays.message = town + (overlays.message.empty() ? "" : "\n" + overlays.message);
    return overlays;
}

int HelpScreenShown() {
    return helpScreen;
}

void RenderFrame() {
    DrawFrame(GameFrameOverlays());
    if (!firstFrameMarked)
        MarkStartupStep("first frame drawn");
    SwapGameBuffers();
    if (!firstFrameMarked)
        MarkStartupStep("first frame swapped");
    firstFrameMarked = true;
}

// ---- Shut-down -------------------------------------------------------------

void ShutdownRendering() {
    if (GameSettings.FullScreen)
        RestoreDisplayMode();
    if (contextCreated)
        FreeWorldLists();
    if (fontListsBuilt)
        FreeFontLists();
    fontListsBuilt = false;
    // The programs and buffers go with the context; a game started again
    // makes them anew on its own.
    if (contextCreated) {
        StopDrawingLayer();
        DeleteRenderingContext();
    }
    contextCreated = false;
    if (windowCreated)
        DestroyGameWindow();
    windowCreated = false;
}
