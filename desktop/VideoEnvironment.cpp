// VideoEnvironment: SDL's environment variables, set before the program's
// other threads start and the bus address taken back after SDL's start
// (desktop/VideoEnvironment.h). Owns whether that address was set.
#include "desktop/VideoEnvironment.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

bool environmentSet = false;
bool busAddressSet = false;

// With no session bus to find, libdbus starts dbus-launch to make one for
// SDL's screen-saver and input-method calls, which that new bus cannot serve:
// a cost at every start on a machine without a desktop session. An address
// that cannot connect tells SDL at once that there is no bus. True when it set
// one.
bool SkipSessionBusLaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (runtime != nullptr && *runtime != '\0' &&
        stat((std::string(runtime) + "/bus").c_str(), &bus) == 0)
        return false; // libdbus connects to the session's own bus there
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);
    return true;
}

} // namespace

void SetVideoEnvironment() {
    if (environmentSet)
        return;
    environmentSet = true;
    // The X11 window class of the game window.
    setenv("SDL_VIDEO_X11_WMCLASS", "OpenGL", 1);
    busAddressSet = SkipSessionBusLaunch();
}

void TakeBackBusAddress() {
    if (!busAddressSet)
        return;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    busAddressSet = false;
}
