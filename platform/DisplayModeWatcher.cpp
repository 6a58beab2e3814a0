// DisplayModeWatcher: the process that gives the desktop its mode back.
#include "platform/DisplayModeWatcher.h"

const char* const kDisplayModeWatcherArgument = "--display-mode-watcher";

bool StartDisplayModeWatcher() {
    return false;
}

void StopDisplayModeWatcher() {}

void AskWatcherToRestoreNow() {}

int RunDisplayModeWatcher(int) {
    return 1;
}
