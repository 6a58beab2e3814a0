// A message source for the game loop's tests: the messages a test queues,
// handed to the loop one at a time as the window system would.
#pragma once

#include "platform/Platform.h"

#include <deque>

// What the window system has queued so far.
inline std::deque<PlatformMessage>& FakeMessages() {
    static std::deque<PlatformMessage> queue;
    return queue;
}

// The source to give SetMessageSource: the next queued message, if any.
inline bool TakeFakeMessage(PlatformMessage& message) {
    std::deque<PlatformMessage>& queue = FakeMessages();
    if (queue.empty())
        return false;
    message = queue.front();
    queue.pop_front();
    return true;
}
