// DisplayModeWatcher: the process that gives the desktop its mode back.
//
// The game's side holds one end of a socket pair and the watcher's process
// id; the watcher holds the other end and the recorded mode, nothing else.
// What goes over the socket: "ready\n" or "error: REASON\n" from the watcher
// once it has recorded the mode; 'G' from the game once its own mode is set;
// 'R' (a second close signal) asks for the mode back at once, answered by
// 'r'; 'Q' says the game gave the desktop its mode back itself; the socket
// closing means the game is gone.
#include "desktop/DisplayModeWatcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

const char* const kDisplayModeWatcherArgument = "--display-mode-watcher";

// How long the game waits for the watcher to record the mode, and a second
// close signal for it to give the mode back.
static constexpr int kReadyTimeoutMs = 3000;
static constexpr int kRestoreTimeoutMs = 2000;

// ---- The game's side -------------------------------------------------------

static std::string watcherProgram;
static volatile int watcherSocket = -1;
static pid_t watcherPid = -1;

void SetDisplayModeWatcherProgram(const std::string& path) {
    watcherProgram = path;
}

// Takes the watcher's first line, at most kReadyTimeoutMs from now.
static std::string ReadFirstLine(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < 200) {
        pollfd waiting{fd, POLLIN, 0};
        int ready = poll(&waiting, 1, kReadyTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return line.empty() ? "error: no answer within 3 s" : line;
        ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return line.empty() ? "error: it ended at once" : line;
        if (c == '\n')
            return line;
        line += c;
    }
    return line;
}

static void ForgetWatcher() {
    if (watcherSocket >= 0)
        close(watcherSocket);
    watcherSocket = -1;
    // Reaped if it is already gone; otherwise it finishes on its own, and
    // the program's end hands it to init.
    if (watcherPid > 0)
        waitpid(watcherPid, nullptr, WNOHANG);
    watcherPid = -1;
}

bool StartDisplayModeWatcher() {
    if (watcherSocket >= 0 || watcherProgram.empty())
        return watcherSocket >= 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::fprintf(stderr, "tolvara: cannot start the display-mode watcher: %s\n",
                     std::strerror(errno));
        return false;
    }
    // The watcher's end stays open across its exec; ours does not.
    fcntl(ends[1], F_SETFD, 0);
    std::string argument = std::string(kDisplayModeWatcherArgument) + "=" + std::to_string(ends[1]);
    char name[] = "tolvara-watcher"; // what ps shows
    char* argv[] = {name, argument.data(), nullptr};

    // A session of its own: the terminal's Ctrl+C and hang-up reach the game
    // only, and the watcher outlives them to restore the mode.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = posix_spawn(&pid, watcherProgram.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (error != 0) {
        close(ends[0]);
        std::fprintf(stderr,
                     "tolvara: cannot start the display-mode watcher (%s): %s; if the game is "
                     "killed, the desktop may keep the game's mode\n",
                     watcherProgram.c_str(), std::strerror(error));
        return false;
    }
    watcherSocket = ends[0];
    watcherPid = pid;
    const std::string answer = ReadFirstLine(ends[0]);
    if (answer != "ready") {
        std::fprintf(stderr,
                     "tolvara: the display-mode watcher did not start (%s); if the game is "
                     "killed, the desktop may keep the game's mode\n",
                     answer.c_str());
        ForgetWatcher();
        return false;
    }
    return true;
}

void TellWatcherTheGameModeIsSet() {
    if (watcherSocket >= 0)
        send(watcherSocket, "G", 1, MSG_NOSIGNAL);
}

int DisplayModeWatcherProcess() {
    return watcherPid;
}

void StopDisplayModeWatcher() {
    // The game gives the desktop back itself: whatever mode is set now is no
    // choice of the player's.
    if (watcherSocket >= 0)
        send(watcherSocket, "Q", 1, MSG_NOSIGNAL);
    ForgetWatcher();
}

void AskWatcherToRestoreNow() {
    const int fd = watcherSocket;
    if (fd < 0)
        return;
    // Only calls that are safe in a signal handler.
    if (send(fd, "R", 1, MSG_NOSIGNAL) != 1)
        return;
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, kRestoreTimeoutMs) > 0) {
        char answer = 0;
        ssize_t got = read(fd, &answer, 1);
        (void)got;
    }
}

// ---- The watcher's side ----------------------------------------------------

// The configuration of the output the game plays on, as the desktop had it.
struct RecordedMode {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    int screenWidth = 0, screenHeight = 0;     // pixels
    int screenWidthMm = 0, screenHeightMm = 0; // millimetres
    std::string outputName;
};

// The recorded mode as one line of text, for the display's lock file, and back.
static std::string ModeText(const RecordedMode& m) {
    std::string text = std::to_string(m.crtc) + " " + std::to_string(m.mode) + " " +
                       std::to_string(m.x) + " " + std::to_string(m.y) + " " +
                       std::to_string(m.rotation) + " " + std::to_string(m.screenWidth) + " " +
                       std::to_string(m.screenHeight) + " " + std::to_string(m.screenWidthMm) +
                       " " + std::to_string(m.screenHeightMm) + " " +
                       std::to_string(m.outputs.size());
    for (RROutput output : m.outputs)
        text += " " + std::to_string(output);
    return text + " " + m.outputName + "\n";
}

static bool ModeFromText(const std::string& text, RecordedMode& m) {
    unsigned long crtc = 0, mode = 0, outputs = 0;
    unsigned rotation = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%lu %lu %d %d %u %d %d %d %d %lu%n", &crtc, &mode, &m.x, &m.y,
                    &rotation, &m.screenWidth, &m.screenHeight, &m.screenWidthMm, &m.screenHeightMm,
                    &outputs, &used) != 10 ||
        crtc == 0 || mode == 0 || outputs > 64 || m.screenWidth <= 0 || m.screenHeight <= 0)
        return false;
    m.crtc = crtc;
    m.mode = mode;
    m.rotation = static_cast<Rotation>(rotation);
    m.outputs.clear();
    const char* rest = text.c_str() + used;
    for (unsigned long n = 0; n < outputs; ++n) {
        unsigned long output = 0;
        if (std::sscanf(rest, " %lu%n", &output, &used) != 1)
            return false;
        m.outputs.push_back(output);
        rest += used;
    }
    char name[128] = {};
    if (std::sscanf(rest, " %127s", name) == 1)
        m.outputName = name;
    return true;
}

// Xlib's default error handler ends the process; the watcher says what went
// wrong and goes on.
static int lastXError = 0;
static int NoteXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

// The output SDL puts the game on: the primary one, else the first with a
// mode set. False with reason when there is none.
static bool RecordMode(Display* display, RecordedMode& recorded, std::string& reason) {
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
        reason = "the X server has no RandR";
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        reason = "RandR gives no screen resources";
        return false;
    }
    std::vector<RROutput> candidates;
    if (RROutput primary = XRRGetOutputPrimary(display, root))
        candidates.push_back(primary);
    for (int n = 0; n < resources->noutput; ++n)
        candidates.push_back(resources->outputs[n]);
    bool found = false;
    for (RROutput output : candidates) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
        if (info == nullptr)
            continue;
        if (info->connection == RR_Connected && info->crtc != 0) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
                if (crtc->mode != 0) {
                    recorded.crtc = info->crtc;
                    recorded.mode = crtc->mode;
                    recorded.x = crtc->x;
                    recorded.y = crtc->y;
                    recorded.rotation = crtc->rotation;
                    recorded.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
                    recorded.outputName.assign(info->name, static_cast<size_t>(info->nameLen));
                    found = true;
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
        if (found)
            break;
    }
    XRRFreeScreenResources(resources);
    if (!found) {
        reason = "no output of the X server shows a mode";
        return false;
    }
    const int screen = DefaultScreen(display);
    recorded.screenWidth = DisplayWidth(display, screen);
    recorded.screenHeight = DisplayHeight(display, screen);
    recorded.screenWidthMm = DisplayWidthMM(display, screen);
    recorded.screenHeightMm = DisplayHeightMM(display, screen);
    return true;
}

// Sets the recorded mode again where it is no longer set: the screen first
// made large enough for both the current and the recorded configuration,
// then the output's mode, then the screen's recorded size.
static void RestoreMode(const RecordedMode& recorded) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tolvara: display-mode watcher: cannot open the X display to "
                             "restore the desktop's mode\n");
        return;
    }
    XSetErrorHandler(NoteXError);
    lastXError = 0;
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    XGrabServer(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    XRRCrtcInfo* crtc =
        resources != nullptr ? XRRGetCrtcInfo(display, resources, recorded.crtc) : nullptr;
    const bool modeKept = crtc != nullptr && crtc->mode == recorded.mode && crtc->x == recorded.x &&
                          crtc->y == recorded.y && crtc->rotation == recorded.rotation;
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    const bool sizeKept = width == recorded.screenWidth && height == recorded.screenHeight;
    if (resources != nullptr && !(modeKept && sizeKept)) {
        const int bothWidth = std::max(width, recorded.screenWidth);
        const int bothHeight = std::max(height, recorded.screenHeight);
        if (bothWidth != width || bothHeight != height)
            XRRSetScreenSize(display, root, bothWidth, bothHeight, DisplayWidthMM(display, screen),
                             DisplayHeightMM(display, screen));
        if (!modeKept)
            XRRSetCrtcConfig(display, resources, recorded.crtc, CurrentTime, recorded.x, recorded.y,
                             recorded.mode, recorded.rotation,
                             const_cast<RROutput*>(recorded.outputs.data()),
                             static_cast<int>(recorded.outputs.size()));
        if (bothWidth != recorded.screenWidth || bothHeight != recorded.screenHeight)
            XRRSetScreenSize(display, root, recorded.screenWidth, recorded.screenHeight,
                             recorded.screenWidthMm, recorded.screenHeightMm);
    }
    XUngrabServer(display);
    XSync(display, False);
    if (!(modeKept && sizeKept)) {
        if (lastXError != 0)
            std::fprintf(stderr,
                         "tolvara: display-mode watcher: X error %d while restoring the mode of "
                         "%s\n",
                         lastXError, recorded.outputName.c_str());
        else
            std::fprintf(stderr, "tolvara: display-mode watcher: gave %s its %dx%d desktop back\n",
                         recorded.outputName.c_str(), recorded.screenWidth, recorded.screenHeight);
    }
    if (crtc != nullptr)
        XRRFreeCrtcInfo(crtc);
    if (resources != nullptr)
        XRRFreeScreenResources(resources);
    XCloseDisplay(display);
}

static void Say(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// The display's lock file: the desktop's mode as the first of the games that
// play on it at once recorded it. Each watcher holds a shared lock on it for
// its life; one that gets the lock alone is the only watcher, the one that
// records the mode and, at its end, removes the file.
static std::string LockFilePath() {
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    for (char& c : display)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.')
            c = '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/tolvara-display-mode-" + display;
    return "/tmp/tolvara-" + std::to_string(getuid()) + "-display-mode-" + display;
}

// Opens the lock file, which must be this user's own regular file; -1 when not.
static int OpenLockFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != getuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when no other watcher holds the lock file now.
static bool AloneOnDisplay(int lock) {
    if (lock < 0)
        return true;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0)
        return false;
    flock(lock, LOCK_SH);
    return true;
}

// Records the desktop's mode: from the lock file when another game's watcher
// recorded it first (this game's start found the desktop in that game's
// mode), else from the X server, written to the lock file for the next.
static bool RecordDesktopMode(Display* display, int lock, RecordedMode& recorded,
                              std::string& reason) {
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
        flock(lock, LOCK_SH);
        char text[1024] = {};
        const ssize_t got = pread(lock, text, sizeof text - 1, 0);
        if (got > 0 && ModeFromText(text, recorded))
            return true;
    }
    if (!RecordMode(display, recorded, reason))
        return false;
    if (lock >= 0) {
        const std::string text = ModeText(recorded);
        if (ftruncate(lock, 0) != 0 ||
            pwrite(lock, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "tolvara: display-mode watcher: cannot note the desktop's mode "
                                 "for other games\n");
        flock(lock, LOCK_SH);
    }
    return true;
}

// The mode the output shows now; false when it cannot be read.
static bool CurrentMode(RecordedMode& current) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    std::string reason;
    const bool read = RecordMode(display, current, reason);
    XCloseDisplay(display);
    return read;
}

static bool SameMode(const RecordedMode& a, const RecordedMode& b) {
    return a.crtc == b.crtc && a.mode == b.mode && a.screenWidth == b.screenWidth &&
           a.screenHeight == b.screenHeight;
}

// What the watcher knows of the game's mode.
struct GameMode {
    bool known = false;    // the game said its mode is set ('G')
    RecordedMode mode;     // ... and this is it
    bool gaveBack = false; // the game gave the desktop back itself ('Q')
};

// Restores the desktop's mode, unless another game still plays on this
// display (its watcher restores at its end) or the player chose another mode
// while the game played (set with xrandr, say).
static void RestoreUnlessChosen(const RecordedMode& desktop, const GameMode& game, int lock) {
    if (!AloneOnDisplay(lock))
        return;
    RecordedMode current;
    if (game.known && !game.gaveBack && CurrentMode(current) && !SameMode(current, game.mode) &&
        !SameMode(current, desktop)) {
        std::fprintf(stderr,
                     "tolvara: display-mode watcher: %s shows %dx%d, a mode chosen during the "
                     "game; left as it is\n",
                     current.outputName.c_str(), current.screenWidth, current.screenHeight);
        return;
    }
    RestoreMode(desktop);
}

int RunDisplayModeWatcher(int fd) {
    // Started through /proc/self/exe, the process would be named "exe".
    prctl(PR_SET_NAME, "tolvara-watcher", 0, 0, 0);
    // Signals meant for the game, or for the terminal it was started from.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // Nothing of the game's but the socket: no X connection, no files.
    if (fd > 3)
        close_range(3, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);

    const std::string lockPath = LockFilePath();
    const int lock = OpenLockFile(lockPath);
    RecordedMode recorded;
    std::string reason;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        reason = "cannot open the X display";
    else
        XSetErrorHandler(NoteXError);
    const bool recordedOk =
        display != nullptr && RecordDesktopMode(display, lock, recorded, reason);
    if (display != nullptr)
        XCloseDisplay(display);
    if (!recordedOk) {
        Say(fd, "error: " + reason + "\n");
        return 1;
    }
    Say(fd, "ready\n");

    GameMode game;
    for (;;) {
        char request = 0;
        ssize_t got = read(fd, &request, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 1) {
            if (request == 'G')
                game.known = CurrentMode(game.mode);
            else if (request == 'Q')
                game.gaveBack = true;
            else if (request == 'R') {
                RestoreUnlessChosen(recorded, game, lock);
                Say(fd, "r");
            }
            continue;
        }
        // The game is gone, however it ended.
        RestoreUnlessChosen(recorded, game, lock);
        if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0)
            unlink(lockPath.c_str()); // the last watcher on this display
        return 0;
    }
}
