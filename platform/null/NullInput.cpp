// NullInput: the input seam of the null backend (platform/Input.h): no
// keyboard, mouse or controller. TakeOneMessage gives what the game posted
// itself (PostQuitMessage), then what a test's message source gives
// (platform/TestHooks.h), else nothing. Owns the posted messages.
#include "platform/Input.h"

#include "platform/null/NullBackend.h"

#include <cstdint>
#include <deque>
#include <string>

using namespace NullBackend;

std::deque<PlatformMessage> NullBackend::postedMessages;

bool TakeOneMessage(PlatformMessage& message) {
    if (!postedMessages.empty()) {
        message = postedMessages.front();
        postedMessages.pop_front();
        return true;
    }
    return messageSource != nullptr && messageSource(message);
}

void PostQuitMessage() {
    postedMessages.push_back(PlatformMessage(MessageKind::Quit));
}

// No key codes of its own to translate.
int VirtualKeyFromKeycode(int32_t) {
    return -1;
}

// No keyboard layout is known.
std::string KeyName(int) {
    return std::string();
}

std::string AddControllerMappings(const std::string&) {
    return "the game controllers are not started";
}
