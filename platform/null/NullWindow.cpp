// NullWindow: the window seam of the null backend (platform/Window.h): there
// is no window system. Starting and stopping it do nothing, the display-mode
// calls are only recorded (platform/TestHooks.h), and a window or a rendering
// context cannot be made: PlatformError says so. Owns nothing.
#include "platform/Window.h"

#include "platform/null/NullBackend.h"

#include <cstdint>
#include <string>

using namespace NullBackend;

void PlatformStart() {}

void PlatformStop() {}

void SwitchDisplayMode(int32_t width, int32_t height, int32_t bits) {
    RecordDisplayModeCall("switch " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                          std::to_string(bits));
}

void RestoreDisplayMode() {
    RecordDisplayModeCall("restore");
}

void CreateGameWindow(const std::string&, int32_t, int32_t, bool, int32_t) {
    throw PlatformError("Cannot create the game window: this build has no window system");
}

void GetClientSize(int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
}

void CreateRenderingContext() {
    throw PlatformError("Cannot create an OpenGL context: this build has no window system");
}

void DeleteRenderingContext() {}

void ShowGameWindow() {}

void DestroyGameWindow() {
    postedMessages.clear();
}

void SwapGameBuffers() {}

int SetSwapInterval(bool) {
    return 0;
}

int32_t DisplayRefreshRate() {
    return 0;
}
