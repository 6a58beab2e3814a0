// StartupSteps: start-up timed step by step, for the scripts that break the
// time from exec (or the page's navigation) to the first frame down. With the
// environment variable TOLVARA_REPORT_FRAMES set, each step says on stderr
// when it ended, "tolvara: start-up step NAME at T ms", on the clock of the
// first frame's own mark: the monotonic clock on the desktop,
// performance.now() in the page. Silent otherwise.
#pragma once

// The step named has just ended.
void MarkStartupStep(const char* name);
