// The others in a shared town: a new player stands where first seen, a
// known one glides to each new pose over a tenth of a second (the shorter
// way round for the heading), a player who left is gone, the table is
// bounded, and no name can put a control character on anyone's screen.
#include "world/OtherPlayers.h"
#include "world/WorldReset.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class OtherPlayersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }
};

TEST_F(OtherPlayersTest, ANewPlayerStandsWhereSeenAndAKnownOneGlidesThere) {
    SeeOtherPlayer(7, "Ann", 0xE6194B, -60, 48, 90);
    ASSERT_EQ(OtherPlayersInTown.size(), 1u);
    const OtherPlayer& ann = OtherPlayersInTown[0];
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(ann.colour, 0xE6194Bu);
    EXPECT_FLOAT_EQ(ann.x, -60);
    EXPECT_FLOAT_EQ(ann.z, 48);
    EXPECT_FLOAT_EQ(ann.heading, 90);

    SeeOtherPlayer(7, "Ann", 0xE6194B, -50, 48, 90);
    EXPECT_FLOAT_EQ(OtherPlayersInTown[0].x, -60) << "a pose is glided to, not jumped to";
    struct Step {
        float ms, x;
    } steps[] = {{25, -57.5f}, {25, -55}, {50, -50}, {100, -50}};
    for (const Step& step : steps) {
        GlideOtherPlayers(step.ms);
        EXPECT_NEAR(OtherPlayersInTown[0].x, step.x, 1e-4) << "after " << step.ms << " ms more";
        EXPECT_FLOAT_EQ(OtherPlayersInTown[0].z, 48);
    }
}

TEST_F(OtherPlayersTest, AHeadingTurnsTheShorterWayRound) {
    struct Case {
        float from, to, halfway;
    } cases[] = {
        {350, 10, 0}, {10, 350, 0}, {90, 180, 135}, {0, 180, 90}, {270, -90 + 360 + 30, 285},
        {100, 460, 100}, // 460 is 100: no turn at all
    };
    for (const Case& c : cases) {
        ResetWorld();
        SeeOtherPlayer(1, "Bo", 0, 0, 0, c.from);
        SeeOtherPlayer(1, "Bo", 0, 0, 0, c.to);
        GlideOtherPlayers(kOtherGlideMs / 2);
        const float heading = OtherPlayersInTown[0].heading;
        EXPECT_NEAR(std::fmod(heading + 360.0f - c.halfway + 180.0f, 360.0f), 180.0f, 1e-3)
            << c.from << " to " << c.to << " is at " << heading;
        EXPECT_GE(heading, 0);
        EXPECT_LT(heading, 360);
    }
}

TEST_F(OtherPlayersTest, APlayerWhoLeftIsGoneAndTheOthersStay) {
    SeeOtherPlayer(1, "Ann", 1, 0, 0, 0);
    SeeOtherPlayer(2, "Bob", 2, 6, 0, 0);
    SeeOtherPlayer(3, "Cy", 3, 12, 0, 0);
    ForgetOtherPlayer(2);
    ForgetOtherPlayer(99); // never here
    ASSERT_EQ(OtherPlayersInTown.size(), 2u);
    EXPECT_EQ(OtherPlayersInTown[0].name, "Ann");
    EXPECT_EQ(OtherPlayersInTown[1].name, "Cy");
    ForgetOtherPlayers();
    EXPECT_TRUE(OtherPlayersInTown.empty());
}

TEST_F(OtherPlayersTest, TheTableIsBoundedAndNamesAreShowable) {
    for (uint32_t n = 1; n <= kMostOtherPlayers + 10; ++n)
        SeeOtherPlayer(n, "p", 0, 0, 0, 0);
    EXPECT_EQ(OtherPlayersInTown.size(), kMostOtherPlayers);
    SeeOtherPlayer(1, "moved", 0, 5, 5, 0); // one already here still moves
    EXPECT_EQ(OtherPlayersInTown[0].name, "moved");

    ResetWorld();
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"Ann", "Ann"},
        {"bell\x07", "bell?"},
        {"caf\xc3\xa9", "caf??"},
        {"line\nbreak", "line?break"},
        {std::string(40, 'x'), std::string(kMostOtherNameBytes, 'x')},
    };
    uint32_t number = 1;
    for (const Case& c : cases) {
        SeeOtherPlayer(number, c.name, 0x1ffffff, 0, 0, 0);
        EXPECT_EQ(OtherPlayersInTown.back().name, c.shown);
        EXPECT_EQ(OtherPlayersInTown.back().colour, 0xffffffu);
        ++number;
    }
    SeeOtherPlayer(number, "nan", 0, std::nanf(""), 0, 0);
    EXPECT_EQ(OtherPlayersInTown.size(), std::size(cases)) << "a pose of no number is taken";
}

} // namespace
