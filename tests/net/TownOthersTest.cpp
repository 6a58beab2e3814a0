// The others in a shared town on the player's side: what the server says of
// them becomes events in order; the player's pose goes out once joined, only
// when it changed, at most ten a second (the latest of those held back goes
// when the time comes), and again after a lost connection.
#include "net/TownOthers.h"

#include <gtest/gtest.h>

namespace {

PlayerPose PoseAt(float x) {
    return PoseOf(x, 0, 0);
}

bool IsPosition(const std::string& bytes, const PlayerPose& pose) {
    Message message;
    return ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message) ==
               ProtocolError::None &&
           message.kind == MessageKind::Position && message.position.pose == pose;
}

TEST(TownOthers, APoseGoesOutWhenJoinedChangedAndAtMostTenASecond) {
    TownOthers others;
    struct Step {
        float x;
        double now;
        bool joined;
        bool sent;        // a position of this pose goes out
        double dueAfter;  // DueAt() afterwards
        const char* what;
    } steps[] = {
        {1, 0.00, false, false, 0, "not in the town yet"},
        {1, 0.01, true, true, 0, "joined: the pose goes"},
        {1, 0.50, true, false, 0, "standing still sends nothing"},
        {2, 0.55, true, true, 0, "moved: it goes"},
        {3, 0.60, true, false, 0.65, "moved again too soon: held"},
        {4, 0.62, true, false, 0.65, "and again: the latest is held"},
        {5, 0.65, true, true, 0, "the time has come: the latest goes"},
        {5, 0.90, true, false, 0, "still again"},
        {6, 1.20, true, true, 0, "moved after a while: at once"},
        {7, 1.25, true, false, 1.30, "held"},
        {6, 1.27, true, false, 0, "back where the server has it: nothing to send"},
    };
    for (const Step& step : steps) {
        const std::string bytes = others.Stand(PoseAt(step.x), step.now, step.joined);
        EXPECT_EQ(!bytes.empty(), step.sent) << step.what;
        if (step.sent)
            EXPECT_TRUE(IsPosition(bytes, PoseAt(step.x))) << step.what;
        EXPECT_NEAR(others.DueAt(), step.dueAfter, 1e-9) << step.what;
    }
    // A lost connection: everyone gone, and the same pose goes again on the
    // next join.
    others.Closed();
    EXPECT_TRUE(others.Stand(PoseAt(6), 2.0, false).empty());
    EXPECT_TRUE(IsPosition(others.Stand(PoseAt(6), 2.5, true), PoseAt(6)));
    const auto events = others.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TownOthers::Event::Kind::AllGone);
}

TEST(TownOthers, WhatTheServerSaysOfOthersBecomesEventsInOrder) {
    TownOthers others;
    others.Received(EncodePlayer({7, "Ann", 0xE6194B, PoseOf(-60, 48, 90)}));
    others.Received(EncodeEdited({3, {LevelFileId::One, 1, 1, 'R'}})); // the town client's
    others.Received("\x0a\x00garbage");
    others.Received(EncodePlayer({8, "Bob", 0x3CB44B, PoseOf(1, 2, 3)}));
    others.Received(EncodeLeft({7}));
    const auto events = others.TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, TownOthers::Event::Kind::Seen);
    EXPECT_EQ(events[0].player.name, "Ann");
    EXPECT_EQ(events[0].player.colour, 0xE6194Bu);
    EXPECT_FLOAT_EQ(PoseX(events[0].player.pose), -60);
    EXPECT_EQ(events[1].player.number, 8u);
    EXPECT_EQ(events[2].kind, TownOthers::Event::Kind::Left);
    EXPECT_EQ(events[2].player.number, 7u);
    EXPECT_TRUE(others.TakeEvents().empty());
}

} // namespace
