// SdlEnding: the ending seam of the desktop's platform backend
// (platform/Ending.h): close signals, ending at once (on a thread of its own,
// woken through a pipe) with the edits kept, a lost X display, and SDL's
// message box.
//
// Owns the close signal not yet taken, the work before ending at once, the
// game's turn at its edits (gameAtWork) and the ender thread with its pipe.
#include "platform/Ending.h"

#include "desktop/DisplayModeWatcher.h"
#include "desktop/SdlBackend.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

using namespace SdlBackend;

volatile std::sig_atomic_t SdlBackend::closeSignalled = 0;

// A second close signal, a hang-up or a lost display end the program at once.
// The signal handler only wakes the ender thread through a pipe; that thread
// runs the work before the end (keeping the edits) in an ordinary thread's
// context, where memory and files may be used. The game's thread holds
// gameAtWork except while it waits for its next frame, so the ender meets the
// edits between two changes; a game that does not come to its wait (stuck in
// a message box, say) is not waited for long.
static WorkBeforeEnding workBeforeEnding = nullptr;
static std::timed_mutex gameAtWork;
static bool gameHoldsWork = false;
static std::thread ender;
static int enderPipe[2] = {-1, -1};
static constexpr int kStopEnder = 0; // written instead of a signal: the ender goes
static constexpr int kWakeGame = -2; // a first close signal: the game's wait ends
static constexpr auto kLongestWaitForTheGame = std::chrono::milliseconds(500);

void SetWorkBeforeEndingAtOnce(WorkBeforeEnding work) {
    workBeforeEnding = work;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

// The message-box processes SDL forks for its boxes: every child of this
// process but the display-mode watcher (which must outlive the game).
static void EndMessageBoxes() {
    const pid_t self = getpid();
    const pid_t watcher = DisplayModeWatcherProcess();
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return;
    while (dirent* entry = readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == watcher)
            continue;
        const std::string statPath = std::string("/proc/") + entry->d_name + "/stat";
        FILE* stat = std::fopen(statPath.c_str(), "re");
        if (stat == nullptr)
            continue;
        char line[512] = {};
        const size_t got = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        // "PID (NAME) STATE PPID ...": the name may hold anything, so after its last ')'.
        const char* close = std::strrchr(line, ')');
        int parent = 0;
        char state = 0;
        if (got > 0 && close != nullptr && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 &&
            parent == self)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(processes);
}

// Everything before the end, then the end itself. On the ender thread, the
// game's thread is given a moment to come to its wait first.
static void EndAtOnce(int status, bool onGameThread) {
    std::unique_lock<std::timed_mutex> turn(gameAtWork, std::defer_lock);
    if (!onGameThread) {
        const bool gameWaits = turn.try_lock_for(kLongestWaitForTheGame);
        (void)gameWaits; // the edits are kept either way: better a try than a loss
    }
    if (workBeforeEnding != nullptr)
        workBeforeEnding();
    EndMessageBoxes();
    AskWatcherToRestoreNow();
    immediateExit(status);
}

static void RunEnder(int fd) {
    for (;;) {
        int signal = kStopEnder;
        const ssize_t got = read(fd, &signal, sizeof signal);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != sizeof signal || signal == kStopEnder)
            return;
        if (signal == kWakeGame) {
            // The game may be blocked on messages with no timeout; an event
            // of no meaning to it ends the wait, so the close acts at once.
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
            continue;
        }
        if (signal == SIGHUP)
            std::fprintf(stderr, "tolvara: hang-up: the game ends now\n");
        else
            std::fprintf(stderr, "tolvara: a second close signal: the game ends now\n");
        EndAtOnce(128 + signal, false);
    }
}

static void WakeEnder(int signal) {
    const int fd = enderPipe[1];
    if (fd < 0) {
        // No ender thread: end here, with what is safe in a signal handler.
        AskWatcherToRestoreNow();
        immediateExit(128 + signal);
        return;
    }
    const int saved = errno;
    ssize_t written = write(fd, &signal, sizeof signal);
    (void)written;
    errno = saved;
}

static void OnCloseSignal(int signal) {
    // The first is still waiting to be taken: the game does not answer.
    if (signal == SIGHUP || closeSignalled) {
        closeSignalled = 0;
        WakeEnder(signal);
        return;
    }
    closeSignalled = 1;
    if (enderPipe[1] >= 0) {
        const int saved = errno;
        const int wake = kWakeGame;
        ssize_t written = write(enderPipe[1], &wake, sizeof wake);
        (void)written;
        errno = saved;
    }
}

// Xlib calls this when the X server has gone; the program may not go on.
static int (*formerLostDisplayHandler)(Display*) = nullptr;
static int OnLostDisplay(Display*) {
    std::fprintf(stderr, "tolvara: the connection to the X display was lost: the game ends now\n");
    EndAtOnce(1, true); // no X call is made in the middle of an edit
    _exit(1);           // a test's exit seam returns; Xlib would exit() after us
}

static void StartEnder() {
    if (pipe2(enderPipe, O_CLOEXEC) != 0) {
        enderPipe[0] = enderPipe[1] = -1;
        return;
    }
    ender = std::thread(RunEnder, enderPipe[0]);
}

static void StopEnder() {
    if (enderPipe[1] < 0)
        return;
    const int stop = kStopEnder;
    ssize_t written = write(enderPipe[1], &stop, sizeof stop);
    (void)written;
    ender.join();
    close(enderPipe[0]);
    close(enderPipe[1]);
    enderPipe[0] = enderPipe[1] = -1;
}

void CatchCloseSignals(bool on) {
    closeSignalled = 0;
    if (on && !gameHoldsWork) {
        gameAtWork.lock();
        gameHoldsWork = true;
        StartEnder();
        formerLostDisplayHandler = XSetIOErrorHandler(OnLostDisplay);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, on ? OnCloseSignal : SIG_DFL);
    if (!on && gameHoldsWork) {
        XSetIOErrorHandler(formerLostDisplayHandler);
        StopEnder();
        gameHoldsWork = false;
        gameAtWork.unlock();
    }
}

// The game's thread lets the ender in while it waits.
SdlBackend::WaitingForFrame::WaitingForFrame() {
    if (gameHoldsWork)
        gameAtWork.unlock();
}

SdlBackend::WaitingForFrame::~WaitingForFrame() {
    if (gameHoldsWork)
        gameAtWork.lock();
}

// ---- Message boxes ---------------------------------------------------------

void ShowSystemMessageBox(const std::string& caption, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr);
}
