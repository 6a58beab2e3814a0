// BrowserEnding: the ending seam of the page's platform backend
// (platform/Ending.h and its test hook): no signals, no pipes and no watcher
// in a page, and message boxes shown in the page, not by alert(), so that the
// game goes on behind them.
#include "platform/Ending.h"

#include "platform/TestHooks.h"

#include <emscripten/emscripten.h>

#include <string>

// clang-format off
EM_JS(void, ShowBoxInPage, (const char* caption, const char* text), {
    if (Module.showMessageBox)
        Module.showMessageBox(UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on

void CatchCloseSignals(bool) {}
void SetWorkBeforeEndingAtOnce(WorkBeforeEnding) {}
void SetImmediateExit(ImmediateExit) {}
void IgnoreBrokenPipes() {}

void ShowSystemMessageBox(const std::string& caption, const std::string& text) {
    ShowBoxInPage(caption.c_str(), text.c_str());
}
