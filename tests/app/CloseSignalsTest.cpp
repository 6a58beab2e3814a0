// SIGINT and SIGTERM while the game runs: the first is a close request; a
// second before the first was taken ends the program at once (seen through
// the platform's exit seam instead of a real exit).
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

volatile std::sig_atomic_t exitStatus = -1;

bool NoMessages(PlatformMessage&) {
    return false;
}

TEST(CloseSignals, ASecondSignalBeforeTheFirstIsTakenEndsTheGameAtOnce) {
    constexpr int kTake = 0; // the loop takes a message
    struct Case {
        const char* name;
        std::vector<int> events; // signals raised, and kTake
        int wantExit;            // -1: the program goes on
        bool wantClose;          // a close request is waiting at the end
    } cases[] = {
        {"one SIGTERM is a close request", {SIGTERM}, -1, true},
        {"one SIGINT is a close request", {SIGINT}, -1, true},
        {"SIGINT, then SIGTERM before it was taken", {SIGINT, SIGTERM}, 128 + SIGTERM, false},
        {"SIGTERM twice", {SIGTERM, SIGTERM}, 128 + SIGTERM, false},
        {"SIGINT twice", {SIGINT, SIGINT}, 128 + SIGINT, false},
        {"a second after the first was taken is a new close request",
         {SIGINT, kTake, SIGINT},
         -1,
         true},
    };
    SetMessageSource(NoMessages);
    SetImmediateExit([](int status) { exitStatus = status; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exitStatus = -1;
        CatchCloseSignals(true);
        for (int event : c.events) {
            if (event != kTake) {
                std::raise(event);
                continue;
            }
            PlatformMessage message{};
            ASSERT_TRUE(TakeOneMessage(message));
            EXPECT_EQ(message.kind, MessageKind::Close);
        }
        EXPECT_EQ(exitStatus, c.wantExit);
        PlatformMessage message{MessageKind::Other, 0, 0};
        const bool waiting = TakeOneMessage(message) && message.kind == MessageKind::Close;
        EXPECT_EQ(waiting, c.wantClose);
        CatchCloseSignals(false);
    }
    SetImmediateExit(nullptr);
    SetMessageSource(nullptr);
}

} // namespace
