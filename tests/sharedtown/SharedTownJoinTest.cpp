// A join that no server answers, through the game's side on the null network
// and the null clock: the connection is closed once the bound has passed, the
// game wakes for it though nothing comes, and the next server of the address
// is tried after the backoff, where the town that comes is played.
#include "game/SharedTown.h"
#include "net/Protocol.h"
#include "platform/Clock.h"
#include "platform/null/NullClock.h"
#include "platform/null/NullNetwork.h"
#include "tests/sharedtown/OpenTown.h"
#include "world/WorldReset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int64_t kSecond = 1000000000;

TEST(SharedTownJoin, AJoinNeverAnsweredIsClosedAndTheNextServerTried) {
    ResetWorld();
    ResetNullNetwork();
    SetNullClockTime(100 * kSecond);
    JoinAddress address;
    std::string problem;
    ASSERT_TRUE(
        ReadJoinAddress("ws://127.0.0.1:1,127.0.0.1:2/#town=t0wn&key=k3y", address, problem))
        << problem;
    JoinSharedTown(address, "me");
    SharedTownCycle();
    NullNetworkOpens();
    SharedTownCycle();
    ASSERT_EQ(NullNetwork().opened.size(), 1u);
    EXPECT_EQ(NullNetwork().opened[0], "ws://127.0.0.1:1/");
    ASSERT_EQ(NullNetwork().sent.size(), 1u) << "the join";
    EXPECT_EQ(SharedTownWakeAt(), 110 * kSecond + 1) << "a wake-up at the bound";

    SetNullClockTime(110 * kSecond - 1);
    SharedTownCycle();
    EXPECT_EQ(NullNetwork().closes, 0);
    EXPECT_STREQ(SharedTownStateName(), "connecting");

    SetNullClockTime(110 * kSecond);
    SharedTownCycle();
    EXPECT_EQ(NullNetwork().closes, 1) << "the unanswered connection closed";
    EXPECT_STREQ(SharedTownStateName(), "waiting");
    EXPECT_EQ(NullNetwork().opened.size(), 1u) << "not again at once";

    // After the backoff (at most half a second the first time).
    const int64_t retry = SharedTownWakeAt();
    EXPECT_GT(retry, 110 * kSecond);
    EXPECT_LE(retry, 110 * kSecond + kSecond / 2 + 1);
    SetNullClockTime(retry);
    SharedTownCycle();
    ASSERT_EQ(NullNetwork().opened.size(), 2u);
    EXPECT_EQ(NullNetwork().opened[1], "ws://127.0.0.1:2/");
    NullNetworkOpens();
    NullNetworkReceives(OpenTownMessage());
    SharedTownCycle();
    EXPECT_STREQ(SharedTownStateName(), "joined");
    SetNullClockTime(retry + 60 * kSecond);
    SharedTownCycle();
    EXPECT_EQ(NullNetwork().closes, 1) << "a joined town is never given up";
    EXPECT_STREQ(SharedTownStateName(), "joined");

    LeaveSharedTown();
    ResetWorld();
}

} // namespace
