// The null backend of the platform contract (platform/null/), which this test
// program links: no window, no input but what is posted or a test's source,
// and a clock that moves only when the test or a wait moves it.
#include "platform/Platform.h"
#include "platform/null/NullClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

// The clock counts nanoseconds, so this is one millisecond; TickCount gives whole milliseconds, 5
// for a clock at 5 * kMillisecond.
constexpr int64_t kMillisecond = 1000000;

TEST(NullClock, StandsStillUntilTheTestOrAWaitMovesIt) {
    SetNullClockTime(5 * kMillisecond);
    EXPECT_EQ(ClockNow(), 5 * kMillisecond);
    EXPECT_EQ(ClockNow(), 5 * kMillisecond) << "no time passes by itself";
    EXPECT_EQ(TickCount(), 5u);

    // The rows share one clock and must run in this order, as each starts where the last one
    // ended: the sleep leaves it at 40 ms, and the wait of 3 ms then ends at 43. In the last row,
    // 43 ms plus INT64_MAX would overflow, so the clock has to stop at INT64_MAX.
    struct Case {
        const char* what;
        void (*wait)();
        int64_t after;
    } cases[] = {
        {"a sleep jumps to its deadline", [] { SleepUntil(40 * kMillisecond); }, 40 * kMillisecond},
        {"a deadline passed already takes no time", [] { SleepUntil(kMillisecond); },
         40 * kMillisecond},
        {"a wait with nothing posted takes its timeout", [] { WaitForMessage(3 * kMillisecond); },
         43 * kMillisecond},
        {"no timeout: nothing would end it, so it takes no time",
         [] { WaitForMessage(kNoTimeout); }, 43 * kMillisecond},
        {"a timeout past the clock's end stops at its end", [] { WaitForMessage(INT64_MAX); },
         INT64_MAX},
    };
    for (const Case& c : cases) {
        c.wait();
        EXPECT_EQ(ClockNow(), c.after) << c.what;
    }
    // The clock is shared by the whole test program and now stands at its end, where no later wait
    // could move it.
    SetNullClockTime(0);
}

TEST(NullClock, AWaitEndsAtOnceForAPostedMessage) {
    SetNullClockTime(0);
    PostQuitMessage();
    WaitForMessage(10 * kMillisecond);
    EXPECT_EQ(ClockNow(), 0);
    PlatformMessage message(MessageKind::Other);
    // Taking the message also empties the queue, which the input test below expects to find empty.
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::Quit);
}

std::deque<PlatformMessage> sourced;

// A source gives one message per call, oldest first, and returns false with the message untouched
// when it has none.
bool TakeSourced(PlatformMessage& message) {
    if (sourced.empty())
        return false;
    message = sourced.front();
    sourced.pop_front();
    return true;
}

TEST(NullInput, PostedMessagesComeFirstThenTheTestsSourceThenNothing) {
    PlatformMessage message(MessageKind::Other);
    EXPECT_FALSE(TakeOneMessage(message)) << "no input of its own";

    sourced = {KeyMessage(MessageKind::KeyDown, 'W', 26)};
    SetMessageSource(TakeSourced);
    // Posted after the source was set, and still taken before the source's key: the order of the
    // calls does not matter, only where a message comes from.
    PostQuitMessage();
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::Quit);
    ASSERT_TRUE(TakeOneMessage(message));
    EXPECT_EQ(message.kind, MessageKind::KeyDown);
    EXPECT_EQ(message.scancode, 26);
    EXPECT_FALSE(TakeOneMessage(message));

    // The queue is filled again so that a false below can only mean that the source is no longer
    // asked, not that it ran dry.
    sourced = {KeyMessage(MessageKind::KeyDown, 'W', 26)};
    SetMessageSource(nullptr);
    EXPECT_FALSE(TakeOneMessage(message)) << "the source let go";
    sourced.clear();

    EXPECT_EQ(VirtualKeyFromKeycode('a'), -1);
    EXPECT_EQ(KeyName(26), "");
    EXPECT_NE(AddControllerMappings("any,line"), "") << "no controllers to map";
}

TEST(NullWindow, NoWindowOrContextCanBeMadeAndTheModeCallsAreRecorded) {
    PlatformStart();
    // The record of mode calls grows through the whole program, so only the calls after this count
    // are compared.
    const size_t before = DisplayModeCalls().size();
    SwitchDisplayMode(800, 600, 32);
    EXPECT_THROW(CreateGameWindow("Tolvara", 800, 600, true, 32), PlatformError);
    EXPECT_THROW(CreateRenderingContext(), PlatformError);
    // Starting from -1 shows that the zeros are really written.
    int32_t width = -1, height = -1;
    GetClientSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Without a window or context these calls must simply return, with zero where they give a
    // value.
    SwapGameBuffers();
    EXPECT_EQ(SetSwapInterval(true), 0);
    EXPECT_EQ(DisplayRefreshRate(), 0);
    DeleteRenderingContext();
    RestoreDisplayMode();
    // This is posted before the window is destroyed, so that there is a message for
    // DestroyGameWindow to drop.
    PostQuitMessage();
    DestroyGameWindow();
    PlatformMessage message(MessageKind::Other);
    EXPECT_FALSE(TakeOneMessage(message)) << "the window's messages went with it";
    PlatformStop();
    const std::vector<std::string> calls(DisplayModeCalls().begin() + before,
                                         DisplayModeCalls().end());
    // The switch is recorded although no window could be made, and nothing else called in between
    // adds an entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"switch 800x600x32", "restore"}));
}

TEST(NullEnding, NothingEndsTheProgramAndABoxIsOnlyItsLineOnStderr) {
    CatchCloseSignals(true);
    SetWorkBeforeEndingAtOnce(nullptr);
    IgnoreBrokenPipes();
    SetImmediateExit(nullptr);
    // The capture starts after the calls above, so the text compared is only what the box writes:
    // title, colon, message and a line end.
    testing::internal::CaptureStderr();
    ShowMessageBox("Tolvara", "no window here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tolvara: no window here\n");
    CatchCloseSignals(false);
}

} // namespace
