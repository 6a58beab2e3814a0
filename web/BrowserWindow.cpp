// BrowserWindow: the window seam of the page's platform backend
// (platform/Window.h) on emscripten's html5.h.
//
// Owns the page's canvas (#canvas) as the game window, its WebGL 1 context,
// the count of frames presented and the record of the display-mode calls.
// The display mode is the browser's: switching it does nothing, and full
// screen is the page's to ask for. The canvas's drawing size follows the
// page's "Fit the window" (ResizeGameCanvas).
#include "platform/Window.h"

#include "gfx/GL.h"
#include "platform/OpenGLVersion.h"
#include "platform/TestHooks.h"
#include "web/BrowserBackend.h"
#include "web/BrowserPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace BrowserBackend;

// The page's side of the game window (JavaScript).
// clang-format off
EM_JS(int, ShowCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    canvas.hidden = false;
    canvas.focus();
    return document.activeElement === canvas ? 1 : 0;
});
EM_JS(void, HideCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (canvas)
        canvas.hidden = true;
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
});
EM_JS(void, TellFirstFrame, (const char* title), {
    document.title = UTF8ToString(title);
    if (Module.onFirstFrame)
        Module.onFirstFrame();
});
// clang-format on

namespace {

bool windowMade = false;
std::string windowTitle;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE renderingContext = 0;
uint64_t framesPresented = 0;
std::vector<std::string> displayModeCalls;

} // namespace

// The page is the platform: nothing to start or stop.
void PlatformStart() {}
void PlatformStop() {}

// The browser keeps the display's mode; the calls are only noted.
void SwitchDisplayMode(int32_t width, int32_t height, int32_t bits) {
    displayModeCalls.push_back("switch " + std::to_string(width) + "x" + std::to_string(height) +
                               "x" + std::to_string(bits));
}

void RestoreDisplayMode() {
    displayModeCalls.push_back("restore");
}

const std::vector<std::string>& DisplayModeCalls() {
    return displayModeCalls;
}

// The canvas of the chosen size; its colour depth is the browser's.
void CreateGameWindow(const std::string& title, int32_t width, int32_t height, bool, int32_t) {
    if (emscripten_set_canvas_element_size(kCanvas, width, height) != EMSCRIPTEN_RESULT_SUCCESS)
        throw PlatformError("the page has no canvas for the game (#canvas)");
    windowTitle = title;
    windowMade = true;
    framesPresented = 0;
    ResetInput(true);
}

void GetClientSize(int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (windowMade)
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
    width = w;
    height = h;
}

void CreateRenderingContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    // Emscripten would turn on every extension the browser has, which takes
    // Chromium tens of milliseconds before the first frame; the drawing
    // layer needs one, 32-bit indices, and looks for it itself.
    attributes.enableExtensionsByDefault = EM_FALSE;
    renderingContext = emscripten_webgl_create_context(kCanvas, &attributes);
    if (renderingContext <= 0)
        throw PlatformError("Cannot create a WebGL 1 context: this browser has no WebGL, or it "
                            "is turned off (error " +
                            std::to_string(static_cast<long>(renderingContext)) + ").");
    emscripten_webgl_make_context_current(renderingContext);
    emscripten_webgl_enable_extension(renderingContext, "OES_element_index_uint");
    // Emscripten's GL says "OpenGL ES 2.0 (WebGL 1.0 ...)".
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!OpenGLVersionEnough(version)) {
        const std::string message = OpenGLTooOldMessage(version);
        DeleteRenderingContext();
        throw PlatformError(message);
    }
}

void DeleteRenderingContext() {
    if (renderingContext <= 0)
        return;
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(renderingContext);
    renderingContext = 0;
}

void ShowGameWindow() {
    StartInput();
    // The canvas shown and given the keyboard; without it the game starts as
    // a window in the background.
    const bool focused = ShowCanvas(kCanvas) != 0;
    NoteCanvasFocus(focused);
    PlatformMessage size(MessageKind::Size);
    GetClientSize(size.width, size.height);
    Queue(size);
    if (!focused)
        Queue(FocusMessage(false));
    // The controllers plugged in before the game began.
    LetGoAllPads();
    PollPads();
}

void DestroyGameWindow() {
    StopInput();
    LetGoAllPads();
    if (windowMade) {
        emscripten_exit_pointerlock();
        HideCanvas(kCanvas);
    }
    windowMade = false;
    ResetInput(false);
}

// The browser shows the canvas once the frame's task ends; this counts it,
// and the first one gives the page the game window's title.
void SwapGameBuffers() {
    if (!windowMade)
        return;
    if (++framesPresented == 1)
        TellFirstFrame(windowTitle.c_str());
}

// Animation frames come at the display's rate: that is the swap's wait.
int SetSwapInterval(bool vsync) {
    return vsync ? 1 : 0;
}

int32_t DisplayRefreshRate() {
    return 0; // the browser does not say; animation frames follow it anyway
}

// ---- BrowserPlatform.h -----------------------------------------------------

uint64_t FramesPresented() {
    return framesPresented;
}

void ResizeGameCanvas(int32_t width, int32_t height) {
    if (!windowMade || width <= 0 || height <= 0)
        return;
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    if (w == width && h == height)
        return;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    Queue(SizeMessage(width, height));
}
