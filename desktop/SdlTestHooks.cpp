// SdlTestHooks: what tests put in place of the desktop's platform backend's
// own (platform/TestHooks.h): the source of the window's messages, what ends
// the program at once, and the record of the display-mode calls (also
// appended to the file TOLVARA_DISPLAY_MODE_LOG names, for tests of the real
// program). Owns those three.
#include "platform/TestHooks.h"

#include "desktop/SdlBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

MessageSource SdlBackend::messageSource = nullptr;

void SetMessageSource(MessageSource source) {
    SdlBackend::messageSource = source;
}

static void ExitAtOnce(int status) {
    _exit(status);
}

volatile ImmediateExit SdlBackend::immediateExit = ExitAtOnce;

void SetImmediateExit(ImmediateExit exit) {
    SdlBackend::immediateExit = exit != nullptr ? exit : ExitAtOnce;
}

static std::vector<std::string> displayModeCalls;

void SdlBackend::RecordDisplayModeCall(const std::string& call) {
    displayModeCalls.push_back(call);
    const char* log = std::getenv("TOLVARA_DISPLAY_MODE_LOG");
    if (log == nullptr || *log == '\0')
        return;
    // Never through a link, and never waiting: a FIFO with no reader (or a full one) loses the
    // line instead of holding the game.
    const int fd =
        open(log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string line = call + "\n";
    ssize_t written;
    do
        written = write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    close(fd);
}

const std::vector<std::string>& DisplayModeCalls() {
    return displayModeCalls;
}
