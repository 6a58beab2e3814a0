// GlDriverPreload: the OpenGL driver loaded ahead, on its own thread and its
// own X connection (desktop/GlDriverPreload.h). Owns that thread, the
// connection and its handle on libGL.
//
// Loading the driver (llvmpipe's, with LLVM, or a GPU's) is the longest step
// of the game window's start, and nothing of it needs SDL, so it runs beside
// SDL's start. libX11 1.8 makes every connection thread-safe itself.
#include "desktop/GlDriverPreload.h"

#include "desktop/VideoEnvironment.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <thread>

namespace {

using QueryExtensionsString = const char* (*)(Display*, int);

// The thread and what it opened; a program that ends before the game window's
// context (a failed start) waits for it on the way out.
struct DriverLoad {
    std::thread thread;
    Display* display = nullptr;
    void* glLibrary = nullptr;

    void finish() {
        if (!thread.joinable())
            return;
        thread.join();
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
        if (glLibrary != nullptr)
            dlclose(glLibrary); // SDL holds its own handle
        glLibrary = nullptr;
    }
    ~DriverLoad() { finish(); }
};

DriverLoad driverLoad;

// The thread: the same library SDL loads for GLX on X11.
void LoadDriver() {
    driverLoad.display = XOpenDisplay(nullptr);
    if (driverLoad.display == nullptr)
        return;
    driverLoad.glLibrary = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (driverLoad.glLibrary == nullptr)
        return;
    auto query = reinterpret_cast<QueryExtensionsString>(
        dlsym(driverLoad.glLibrary, "glXQueryExtensionsString"));
    if (query != nullptr)
        query(driverLoad.display, DefaultScreen(driverLoad.display));
}

} // namespace

void StartLoadingGlDriver() {
    SetVideoEnvironment();
    if (driverLoad.thread.joinable())
        return;
    try {
        driverLoad.thread = std::thread(LoadDriver);
    } catch (...) {
        // No thread: SDL loads the driver itself, as it would anyway.
    }
}

bool LoadingGlDriver() {
    return driverLoad.thread.joinable();
}

void FinishLoadingGlDriver() {
    driverLoad.finish();
}
