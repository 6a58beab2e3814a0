// MessageBox: the game's message boxes, for both builds: the handler a test
// installs, else the text on stderr (so the reason survives in a terminal or
// a log) and the platform's own box. Owns only the installed handler.
#include "platform/Ending.h"
#include "platform/TestHooks.h"

#include <cstdio>
#include <string>

static MessageBoxHandler messageBoxHandler = nullptr;

void SetMessageBoxHandler(MessageBoxHandler handler) {
    messageBoxHandler = handler;
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
    if (messageBoxHandler != nullptr) {
        messageBoxHandler(caption, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ShowSystemMessageBox(caption, text);
}
