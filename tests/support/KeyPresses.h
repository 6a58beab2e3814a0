// Keys pressed and let go through the window procedure, as the platform
// reports them: a virtual-key code and no position.
#pragma once

#include "edit/EditMode.h"
#include "game/Controls.h"
#include "game/GameRuntime.h"
#include "platform/Platform.h"

// One key pressed and let go.
inline void TapKey(int code) {
    GameWndProc(KeyMessage(MessageKind::KeyDown, code, 0));
    GameWndProc(KeyMessage(MessageKind::KeyUp, code, 0));
}

// One key pressed and let go with Ctrl held (Ctrl+S, Ctrl+Z).
inline void TapWithControl(int code) {
    GameWndProc(KeyMessage(MessageKind::KeyDown, kKeyControl, 0));
    TapKey(code);
    GameWndProc(KeyMessage(MessageKind::KeyUp, kKeyControl, 0));
}
