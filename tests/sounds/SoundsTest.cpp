// The game's sound rules (game/Sounds) on the null audio, which records what
// it was asked: footsteps by the distance walked and the surface, one bump a
// contact, edit sounds from the edited cell, the volume and the mute, and a
// game that plays on in silence when the device or the files fail.
#include "game/Sounds.h"
#include "offscreen/DataFolders.h"
#include "platform/null/NullAudio.h"
#include "world/DataFiles.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Drives the sound rules one cycle or one edit at a time and checks what the null audio recorded:
// which sound, from what place, at what gain. The fixture resets sounds, audio, viewer and item
// lists and works in the folder above the shipped Data, because the sound files go by relative
// names. Each test calls StartSounds before the walking and edit calls. Tests whose cases each
// need a fresh record call SetUp and TearDown themselves, besides the calls gtest makes. Sounds
// are compared by the index SoundAt gives.
const int kGroundStep = SoundAt("Data/sounds/step-ground-1.ogg");
const int kTileStep = SoundAt("Data/sounds/step-tile-1.ogg");
const int kBump = SoundAt("Data/sounds/bump.ogg");
const int kPlace = SoundAt("Data/sounds/place.ogg");
const int kOutdoors = SoundAt("Data/sounds/outdoors.ogg");
constexpr int kColumn = 20, kRow = 20;

// Runs in the folder that holds a Data folder (the source tree's unless told).
class Sounds : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSounds();
        ResetNullAudio();
        ResetViewer();
        ClearItemLists();
        PlaceViewer(kColumn, kRow);
        // The working folder belongs to the whole process, so the one found here is kept for
        // TearDown to return to.
        before_ = fs::current_path();
        fs::current_path(fs::path(ShippedDataDir()).parent_path());
    }
    void TearDown() override {
        StopSounds();
        fs::current_path(before_);
        ClearItemLists();
    }
    // The sounds played once (not the loop) since the start.
    std::vector<NullSoundPlayed> OneShots() const {
        // The list is a copy built at each call, so a test has to ask again after making more
        // sounds.
        std::vector<NullSoundPlayed> shots;
        for (const NullSoundPlayed& played : NullAudio().played)
            if (!played.loop)
                shots.push_back(played);
        return shots;
    }
    fs::path before_;
};

// Each surface has four step sounds with consecutive indexes, counted from its first. Another
// sound put among them would break these ranges.
bool IsStep(int sound) {
    return (sound >= kGroundStep && sound < kGroundStep + 4) ||
           (sound >= kTileStep && sound < kTileStep + 4);
}

// A walk of two seconds at 60 cycles a second, as far as each cycle asks and goes.
TEST_F(Sounds, StepsFollowTheDistanceWalkedAndAWallBumpsOnce) {
    constexpr float kWalkPerCycle = 12.5f / 60.0f; // a walk's speed, world units a cycle
    struct Case {
        const char* what;
        // wanted is how far the player asked to go, moved how far they got. A wall shows as wanted
        // above zero with moved at zero; sliding still moves, so it gives steps and no bump.
        float wanted, moved; // a cycle's
        int steps, bumps;
    } const cases[] = {
        {"walking", kWalkPerCycle, kWalkPerCycle, 5, 0},
        {"running", 2 * kWalkPerCycle, 2 * kWalkPerCycle, 10, 0},
        {"a half-pushed stick", kWalkPerCycle / 2, kWalkPerCycle / 2, 3, 0},
        {"standing still", 0, 0, 0, 0},
        {"held against a wall", kWalkPerCycle, 0, 0, 1},
        {"sliding along a wall", kWalkPerCycle, kWalkPerCycle / 2, 3, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        StartSounds();
        // 120 cycles make 25 units walking, 50 running and 12.5 at half speed. With the first step
        // at once, the 5, 10 and 3 steps expected fit a stride a little over 5 units. Against the
        // wall all 120 blocked cycles are one contact, so one bump.
        for (int cycle = 0; cycle < 120; ++cycle)
            SoundsOfWalking(c.wanted, c.moved);
        int steps = 0, bumps = 0;
        for (const NullSoundPlayed& played : OneShots()) {
            steps += IsStep(played.sound) ? 1 : 0;
            bumps += played.sound == kBump ? 1 : 0;
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(bumps, c.bumps) << c.what;
        TearDown();
    }
}

TEST_F(Sounds, TheFirstStepComesAtOnceAndAReleaseAndPressBumpsAgain) {
    StartSounds();
    SoundsOfWalking(0.25f, 0.25f); // a walk's first cycle
    SoundsOfWalking(0.25f, 0.25f);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_TRUE(IsStep(OneShots()[0].sound));
    // Each press is two blocked cycles and a release. The second blocked cycle must stay silent
    // and the release must arm the next bump, so the one step so far and two bumps make three.
    for (int press = 0; press < 2; ++press) {
        SoundsOfWalking(0.25f, 0);
        SoundsOfWalking(0.25f, 0);
        SoundsOfWalking(0, 0); // let go
    }
    EXPECT_EQ(OneShots().size(), 3u) << "one bump each press against the wall";
    // Held against it, cycles that ask next to nothing creep a hair on: still one contact.
    for (int cycle = 0; cycle < 10; ++cycle) {
        // The tiny cycle gets as far as it asks, so a rule that took this for the end of the
        // contact would bump ten times here instead of once.
        SoundsOfWalking(0.2f, 0);
        SoundsOfWalking(0.001f, 0.001f);
    }
    EXPECT_EQ(OneShots().size(), 4u) << "one bump for the whole contact";
}

TEST_F(Sounds, TheSurfaceUnderTheViewerPicksTheStepsAndASlabBringsThemNearer) {
    StartSounds();
    SoundsOfWalking(1, 1);
    AppendItem(Floors, FloorCount, {CellX(kColumn), 0, CellZ(kRow), Material::None});
    // Standing still ends the walk, so the next move starts a new one with a step at once. Without
    // this cycle one unit more would be too short for another step, and the surface would go
    // unheard.
    SoundsOfWalking(0, 0);
    SoundsOfWalking(1, 1);
    // The floor stays under the slab, so the last two steps are both on tiles and the slab is what
    // differs between their gains.
    AppendItem(Slabs, SlabCount, {CellX(kColumn), 0, CellZ(kRow), Material::None});
    SoundsOfWalking(0, 0);
    SoundsOfWalking(1, 1);
    const std::vector<NullSoundPlayed> shots = OneShots();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_GE(shots[0].sound, kGroundStep);
    EXPECT_LT(shots[0].sound, kGroundStep + 4) << "the open ground";
    EXPECT_GE(shots[1].sound, kTileStep);
    EXPECT_LT(shots[1].sound, kTileStep + 4) << "floor tiles";
    EXPECT_GT(shots[2].gain, shots[1].gain) << "under a slab the steps sound nearer";
    // Places are relative to the listener, so a negative y lies below the ear.
    EXPECT_LT(shots[0].place.y, 0.0f) << "from the feet";
}

TEST_F(Sounds, AWalkNeverPlaysTheSameStepTwiceInARow) {
    StartSounds();
    for (int cycle = 0; cycle < 400; ++cycle)
        SoundsOfWalking(1, 1);
    const std::vector<NullSoundPlayed> shots = OneShots();
    // Enough steps that a repeat, or a step sound left out, would very likely show.
    ASSERT_GT(shots.size(), 50u);
    std::set<int> used;
    for (size_t n = 0; n < shots.size(); ++n) {
        used.insert(shots[n].sound);
        if (n > 0) {
            EXPECT_NE(shots[n].sound, shots[n - 1].sound) << "step " << n;
        }
    }
    // Two sounds taking turns would pass the neighbour check above, so all four of the ground's
    // must turn up, and nothing besides them.
    EXPECT_EQ(used.size(), 4u);
}

// Where an edit sounds from, the viewer on cell (20, 20) of the ground storey.
TEST_F(Sounds, AnEditSoundsFromItsCell) {
    struct Case {
        // At yaw 0 a lower row lies ahead and a higher column to the right; at yaw 90 a higher
        // column lies ahead and a lower row to the left.
        float yaw;
        int dColumn, dRow;
        int side;  // -1 left, 0 straight, 1 right
        int ahead; // 1 ahead, -1 behind, 0 beside
    } const cases[] = {
        {0, -2, 0, -1, 0}, {0, 2, 0, 1, 0},  {0, 0, -2, 0, 1},  {0, 0, 2, 0, -1},
        {90, 2, 0, 0, 1},  {90, 0, -2, -1, 0}, {180, -2, 0, 1, 0}, {270, 0, -2, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // Set after SetUp, which resets the viewer.
        Yaw = c.yaw;
        StartSounds();
        SoundOfEdit({EditResult::Placed, 0, kColumn + c.dColumn, kRow + c.dRow});
        ASSERT_EQ(OneShots().size(), 1u);
        const NullSoundPlayed played = OneShots()[0];
        const std::string what = "yaw " + std::to_string(c.yaw) + " cell " +
                                 std::to_string(c.dColumn) + "," + std::to_string(c.dRow);
        EXPECT_EQ(played.sound, kPlace) << what;
        const float along = 2 * kCellSize;
        // In the listener's space x grows to the right and z falls ahead. At yaw 90 the cell two
        // rows lower is on the left, so x is minus two cell sizes and z about zero.
        EXPECT_NEAR(played.place.x, c.side * along, 0.01f) << what;
        EXPECT_NEAR(-played.place.z, c.ahead * along, 0.01f) << what;
        TearDown();
    }
}

TEST_F(Sounds, AFartherEditIsQuieterAndEachResultHasItsSound) {
    StartSounds();
    SoundOfEdit({EditResult::Placed, 0, kColumn - 1, kRow});
    SoundOfEdit({EditResult::Placed, 0, kColumn - 10, kRow});
    ASSERT_EQ(OneShots().size(), 2u);
    // Both edits lie in the same direction, one cell and ten cells away, so only the distance can
    // account for the gain.
    EXPECT_LT(OneShots()[1].gain, OneShots()[0].gain / 2);
    struct Case {
        EditResult result;
        const char* sound; // nullptr: none
    } const cases[] = {
        {EditResult::Nothing, nullptr},
        {EditResult::Shown, nullptr},
        {EditResult::Cleared, "Data/sounds/remove.ogg"},
        {EditResult::Undone, "Data/sounds/undo.ogg"},
        {EditResult::Saved, "Data/sounds/saved.ogg"},
        {EditResult::NotSaved, "Data/sounds/not-saved.ogg"},
        {EditResult::Refused, "Data/sounds/refused.ogg"},
    };
    for (const Case& c : cases) {
        // These cases share one run without a new SetUp, so each is judged by what it adds to the
        // record.
        const size_t before = OneShots().size();
        SoundOfEdit({c.result, 0, kColumn, kRow - 1});
        if (c.sound == nullptr) {
            EXPECT_EQ(OneShots().size(), before) << static_cast<int>(c.result);
        } else {
            ASSERT_EQ(OneShots().size(), before + 1) << c.sound;
            EXPECT_EQ(OneShots().back().sound, SoundAt(c.sound));
        }
    }
}

TEST_F(Sounds, TheVolumeAndTheMuteSetTheGainAndTheBedLoops) {
    // Set before StartSounds, which has to hand the volume to the device: 50 of 100 is a gain of
    // 0.5.
    SoundVolume = 50;
    StartSounds();
    EXPECT_FLOAT_EQ(NullAudio().gain, 0.5f);
    EXPECT_EQ(NullAudio().added.size(), static_cast<size_t>(kSoundCount));
    ASSERT_FALSE(NullAudio().played.empty());
    EXPECT_TRUE(NullAudio().played[0].loop);
    EXPECT_EQ(NullAudio().played[0].sound, kOutdoors);
    ToggleMute();
    EXPECT_FLOAT_EQ(NullAudio().gain, 0.0f);
    ToggleMute();
    // Unmuting brings back the volume that was set, not full gain.
    EXPECT_FLOAT_EQ(NullAudio().gain, 0.5f);
    SoundsWhileShown(false);
    EXPECT_TRUE(NullAudio().paused);
    SoundsWhileShown(true);
    EXPECT_FALSE(NullAudio().paused);
}

TEST_F(Sounds, WithoutADeviceTheGameSaysSoOnceAndPlaysOn) {
    // Replaces the working device of SetUp with one that fails to open.
    ResetNullAudio(true);
    testing::internal::CaptureStderr();
    StartSounds();
    // The second start, the walk and the edit all fall within the capture, so a repeated or
    // further complaint from them would fail the exact comparison below.
    StartSounds();
    SoundsOfWalking(1, 1);
    SoundOfEdit({EditResult::Placed, 0, kColumn - 1, kRow});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "tolvara: no sound: no sound device (null audio); the game plays on in "
                    "silence.\n");
    EXPECT_TRUE(NullAudio().played.empty());
}

// A Data folder of the shipped sounds but one, in each way that file can go
// wrong; and one with no sounds at all.
TEST_F(Sounds, EachBadSoundFileIsNamedOnceAndTheOthersPlay) {
    const TempDir dir;
    const fs::path data = fs::path(dir.Path()) / "Data";
    struct Case {
        const char* what;
        // Besides "-", the value "cut" is a marker too: it shortens the real file instead of being
        // written to it.
        std::string bytes; // what bump.ogg holds; "-": no such file
        const char* said;
    } const cases[] = {
        {"missing", "-", "Data/sounds/bump.ogg: "},
        {"empty", "", "Data/sounds/bump.ogg: empty"},
        {"not Ogg", "RIFF....WAVEfmt ", "Data/sounds/bump.ogg: not an Ogg Vorbis file"},
        {"truncated", "cut", "Data/sounds/bump.ogg: cut short"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Clears the previous case's copy, since fs::copy without an overwrite option fails on
        // files that exist, and the damaged bump.ogg has to be replaced.
        fs::remove_all(data);
        fs::create_directories(data);
        fs::copy(fs::path(ShippedDataDir()) / "sounds", data / "sounds");
        const fs::path bump = data / "sounds" / "bump.ogg";
        if (c.bytes == "-") {
            fs::remove(bump);
        } else if (c.bytes == "cut") {
            // Only the end is lost, so the file still starts as Ogg and must be reported as cut
            // short, not as another format.
            fs::resize_file(bump, fs::file_size(bump) - 10);
        } else {
            std::ofstream(bump, std::ios::binary | std::ios::trunc) << c.bytes;
        }
        // Moves from the shipped folder, where SetUp went, to the scratch one, so the relative
        // names now find the damaged copy.
        fs::current_path(dir.Path());
        testing::internal::CaptureStderr();
        StartSounds();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("tolvara: sound " + std::string(c.said)), std::string::npos)
            << c.what << ": " << said;
        // One line in all: the bad file is named once and no other file is complained of.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_EQ(NullAudio().added.size(), static_cast<size_t>(kSoundCount - 1)) << c.what;
        SoundsOfWalking(0, 0);
        SoundsOfWalking(kCellSize, 0); // into a wall: silence for the bump, no fault
        // The loop started by StartSounds is the one entry; the blocked cycle would have added a
        // bump had its file loaded.
        EXPECT_EQ(NullAudio().played.size(), 1u) << c.what << ": the bed, and no bump";
        TearDown();
    }
    SetUp();
    // Data itself stays, with no sounds folder in it.
    fs::remove_all(data / "sounds");
    fs::current_path(dir.Path());
    testing::internal::CaptureStderr();
    StartSounds();
    const std::string said = testing::internal::GetCapturedStderr();
    // rfind from position 0 matches only at the start, so the text must begin with this. The line
    // count below then rules out a further line for each missing file.
    EXPECT_EQ(said.rfind("tolvara: no sound: none of the sound files can be played", 0), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
