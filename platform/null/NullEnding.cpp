// NullEnding: the ending seam of the null backend (platform/Ending.h): no
// close signal is caught (each keeps its default action), so nothing ends the
// program at once and the work before that never runs; a message box is only
// the line platform/MessageBox.cpp writes on stderr. Owns nothing.
#include "platform/Ending.h"

#include <string>

void CatchCloseSignals(bool) {}

void SetWorkBeforeEndingAtOnce(WorkBeforeEnding) {}

void IgnoreBrokenPipes() {}

void ShowSystemMessageBox(const std::string&, const std::string&) {}
