// Clipboard: the one hook to the system's clipboard (platform/Clipboard.h).
#include "platform/Clipboard.h"

static ClipboardHook clipboardHook = nullptr;

void SetClipboardHook(ClipboardHook hook) {
    clipboardHook = hook;
}

bool CopyToClipboard(const std::string& text) {
    return clipboardHook != nullptr && clipboardHook(text);
}
