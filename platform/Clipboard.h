// Clipboard: text handed to the system's clipboard, where the platform has
// one. The desktop sets a hook (SDL's clipboard); without one nothing is
// copied. Owns the one hook; no SDL.
#pragma once

#include <string>

// Copies text; true when the clipboard took it.
using ClipboardHook = bool (*)(const std::string& text);
void SetClipboardHook(ClipboardHook hook);

// The text to the clipboard through the hook; false without one, or when it failed.
bool CopyToClipboard(const std::string& text);
