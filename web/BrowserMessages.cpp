// BrowserMessages: the queue of the page's messages (web/BrowserBackend.h),
// below the page backend's seams: the browser's event handlers
// (web/BrowserInput.cpp), the controllers (web/BrowserControllers.cpp) and
// the canvas (web/BrowserWindow.cpp) each fill it, and the input seam takes
// from it. Owns the queue and the handler that wakes the page's loop.
#include "web/BrowserBackend.h"
#include "web/BrowserPlatform.h"

#include <deque>

namespace {

std::deque<PlatformMessage> messages;
MessageArrivedHandler messageArrived = nullptr;

} // namespace

// ---- BrowserBackend.h ------------------------------------------------------

void BrowserBackend::Queue(const PlatformMessage& message) {
    messages.push_back(message);
    WakeTheLoop();
}

void BrowserBackend::WakeTheLoop() {
    if (messageArrived != nullptr)
        messageArrived();
}

bool BrowserBackend::TakeQueued(PlatformMessage& message) {
    if (messages.empty())
        return false;
    message = messages.front();
    messages.pop_front();
    return true;
}

void BrowserBackend::ClearQueue() {
    messages.clear();
}

// ---- BrowserPlatform.h -----------------------------------------------------

void SetMessageArrivedHandler(MessageArrivedHandler handler) {
    messageArrived = handler;
}

void QueueMessage(const PlatformMessage& message) {
    BrowserBackend::Queue(message);
}
