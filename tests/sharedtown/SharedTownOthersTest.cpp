// The others in a shared town through the game's side, on the null network
// (the test plays the server): once the town has come the player's pose
// goes out where the eye stands, again only when it moved; the others the
// server tells of stand in the world's table with their names, and go when
// they leave or the connection is lost.
#include "game/SharedTown.h"
#include "net/Protocol.h"
#include "tests/sharedtown/OpenTown.h"
#include "platform/null/NullNetwork.h"
#include "world/OtherPlayers.h"
#include "world/Viewer.h"
#include "world/WorldReset.h"

#include <gtest/gtest.h>

namespace {

// The Position messages sent since the last ResetNullNetwork, in order.
std::vector<PlayerPose> SentPoses() {
    std::vector<PlayerPose> poses;
    for (const std::string& bytes : NullNetwork().sent) {
        Message message;
        if (ParseMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message) ==
                ProtocolError::None &&
            message.kind == MessageKind::Position)
            poses.push_back(message.position.pose);
    }
    return poses;
}

class SharedTownOthers : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetNullNetwork();
        JoinAddress address;
        std::string problem;
        ASSERT_TRUE(ReadJoinAddress("ws://127.0.0.1:1/#town=t0wn&key=k3y", address, problem))
            << problem;
        JoinSharedTown(address, "me");
        SharedTownCycle();
        NullNetworkOpens();
        SharedTownCycle();
    }
    void TearDown() override {
        LeaveSharedTown();
        ResetWorld();
    }

    static void TownComes() {
        NullNetworkReceives(OpenTownMessage());
        SharedTownCycle();
    }
};

TEST_F(SharedTownOthers, ThePlayersPoseGoesOutOnceJoinedAndWhenItMoved) {
    PosX = 60.0f; // the eye at (-60, -48)
    PosZ = 48.0f;
    Yaw = 90.0f;
    SharedTownCycle();
    EXPECT_TRUE(SentPoses().empty()) << "a pose before the town came";
    TownComes();
    ASSERT_EQ(SentPoses().size(), 1u);
    EXPECT_TRUE(SentPoses()[0] == PoseOf(-60.0f, -48.0f, 90.0f));
    SharedTownCycle();
    EXPECT_EQ(SentPoses().size(), 1u) << "standing still sends nothing";
}

TEST_F(SharedTownOthers, TheOthersStandInTheWorldUntilTheyLeaveOrTheConnectionGoes) {
    TownComes();
    NullNetworkReceives(EncodePlayer({7, "Ann", 0xE6194B, PoseOf(-60, 48, 90)}));
    NullNetworkReceives(EncodePlayer({8, "Bob", 0x3CB44B, PoseOf(10, 20, 0)}));
    SharedTownCycle();
    ASSERT_EQ(OtherPlayersInTown.size(), 2u);
    EXPECT_EQ(OtherPlayersInTown[0].name, "Ann");
    EXPECT_EQ(OtherPlayersInTown[0].colour, 0xE6194Bu);
    EXPECT_FLOAT_EQ(OtherPlayersInTown[0].x, -60);
    EXPECT_FLOAT_EQ(OtherPlayersInTown[0].z, 48);
    EXPECT_FLOAT_EQ(OtherPlayersInTown[0].heading, 90);

    NullNetworkReceives(EncodeLeft({7}));
    SharedTownCycle();
    ASSERT_EQ(OtherPlayersInTown.size(), 1u);
    EXPECT_EQ(OtherPlayersInTown[0].name, "Bob");

    NullNetworkCloses("gone");
    SharedTownCycle();
    EXPECT_TRUE(OtherPlayersInTown.empty());
}

} // namespace
