// SIGINT and SIGTERM while the game runs: the first is a close request; a
// second before the first was taken, or a SIGHUP, ends the program at once
// (seen through the platform's exit seam instead of a real exit), after the
// work that keeps the edits.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

std::atomic<int> exitStatus{-1};
std::atomic<int> workDone{0};       // times the work before the end ran
std::atomic<int> workBeforeExit{0}; // ... when the exit came

// The end comes from a thread of the platform's: waits a few seconds for it.
int ExitStatusAfterWaiting() {
    for (int i = 0; i < 300 && exitStatus == -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return exitStatus;
}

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
        {"a SIGHUP ends it at once", {SIGHUP}, 128 + SIGHUP, false},
        {"a SIGHUP after a close request", {SIGTERM, SIGHUP}, 128 + SIGHUP, false},
        {"a second after the first was taken is a new close request",
         {SIGINT, kTake, SIGINT},
         -1,
         true},
    };
    SetMessageSource(NoMessages);
    SetImmediateExit([](int status) {
        workBeforeExit = workDone.load();
        exitStatus = status;
    });
    SetWorkBeforeEndingAtOnce([] { ++workDone; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exitStatus = -1;
        workDone = 0;
        workBeforeExit = 0;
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
        if (c.wantExit != -1) {
            EXPECT_EQ(ExitStatusAfterWaiting(), c.wantExit);
            EXPECT_EQ(workBeforeExit, 1) << "the edits are kept once, before the end";
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(exitStatus, -1);
            EXPECT_EQ(workDone, 0);
        }
        PlatformMessage message(MessageKind::Other);
        const bool waiting = TakeOneMessage(message) && message.kind == MessageKind::Close;
        EXPECT_EQ(waiting, c.wantClose);
        CatchCloseSignals(false);
    }
    SetImmediateExit(nullptr);
    SetWorkBeforeEndingAtOnce(nullptr);
    SetMessageSource(nullptr);
}

} // namespace
