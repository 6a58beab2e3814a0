// NullTestHooks: what tests put in place of the null backend's own
// (platform/TestHooks.h): the source of the window's messages and the record
// of the display-mode calls. Nothing ends the program at once here, so there
// is no exit to replace. Owns the message source and the record.
#include "platform/TestHooks.h"

#include "platform/null/NullBackend.h"

#include <string>
#include <vector>

MessageSource NullBackend::messageSource = nullptr;
static std::vector<std::string> displayModeCalls;

void SetMessageSource(MessageSource source) {
    NullBackend::messageSource = source;
}

void SetImmediateExit(ImmediateExit) {}

void NullBackend::RecordDisplayModeCall(const std::string& call) {
    displayModeCalls.push_back(call);
}

const std::vector<std::string>& DisplayModeCalls() {
    return displayModeCalls;
}
