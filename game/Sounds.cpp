// Sounds: the game's sound rules (see Sounds.h).
#include "game/Sounds.h"

#include "platform/Clock.h"
#include "platform/SoundFile.h"
#include "world/DataFiles.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int SoundVolume = kMaxVolume;
bool SoundMuted = false;

namespace {

// The sounds of the table, by their paths.
constexpr int kStepsOnGround = SoundAt("Data/sounds/step-ground-1.ogg");
constexpr int kStepsOnTiles = SoundAt("Data/sounds/step-tile-1.ogg");
constexpr int kStepVariants = 4;
constexpr int kBump = SoundAt("Data/sounds/bump.ogg");
constexpr int kPlace = SoundAt("Data/sounds/place.ogg");
constexpr int kRemove = SoundAt("Data/sounds/remove.ogg");
constexpr int kUndo = SoundAt("Data/sounds/undo.ogg");
constexpr int kSaved = SoundAt("Data/sounds/saved.ogg");
constexpr int kNotSaved = SoundAt("Data/sounds/not-saved.ogg");
constexpr int kRefused = SoundAt("Data/sounds/refused.ogg");
constexpr int kOutdoors = SoundAt("Data/sounds/outdoors.ogg");
static_assert(kStepsOnGround + kStepVariants <= kSoundCount &&
                  kStepsOnTiles + kStepVariants <= kSoundCount,
              "four footsteps a surface, one after another in the table");

// How loud each sound is made, before the player's volume.
constexpr float kStepGain = 0.5f;
constexpr float kStepGainUnderSlab = 0.65f; // the arcade's roof brings them nearer
constexpr float kBumpGain = 0.7f;
constexpr float kEditGain = 0.9f;
constexpr float kBedGain = 0.35f;
// An edit a cell away sounds at 0.8 of that, ten cells away at a fifth.
constexpr float kEditFadeDistance = 4.0f * kCellSize;
// A walk that goes less than this part of the way asked is held by a wall.
constexpr float kHeldPart = 0.25f;
// A cycle's walk this short says nothing about a wall (world units).
constexpr float kTinyWalk = 0.02f;
// Where the feet are, below the eye.
constexpr float kFeetBelow = 1.5f;

struct SoundState {
    bool started = false;
    float walkedSinceStep = kStepLength - kFirstStepAfter;
    bool againstWall = false;
    int lastVariant = -1;
    unsigned variantSeed = 1;
};
SoundState state;

float PlayerGain() {
    return SoundMuted ? 0.0f : static_cast<float>(SoundVolume) / kMaxVolume;
}

// Whether an item of a list has its centre in the eye's cell.
bool EyeCellHolds(ItemList list) {
    const int column = CellAlong(-PosX), row = CellAlong(-PosZ);
    const ItemListRef items = ItemsOf(list);
    for (int32_t n = 0; n < items.count && static_cast<size_t>(n) < items.items.size(); ++n)
        if (CellOfCentre(items.items[n].X) == column && CellOfCentre(items.items[n].Z) == row)
            return true;
    return false;
}

// A variant of four, never the last one again, so a walk does not repeat.
int NextVariant() {
    state.variantSeed = state.variantSeed * 1103515245u + 12345u;
    int variant = static_cast<int>((state.variantSeed >> 16) % (kStepVariants - 1));
    if (state.lastVariant >= 0 && variant >= state.lastVariant)
        ++variant;
    state.lastVariant = variant;
    return variant;
}

void PlayFootstep() {
    const bool onTiles = EyeCellHolds(ItemList::Floors);
    const bool underSlab = EyeCellHolds(ItemList::Slabs) || EyeCellHolds(ItemList::Rails);
    const int first = onTiles ? kStepsOnTiles : kStepsOnGround;
    SoundPlace feet;
    feet.y = -kFeetBelow;
    PlaySound(first + NextVariant(), feet, underSlab ? kStepGainUnderSlab : kStepGain);
}

// A world point as the listener hears it: x to the right, y up, z behind.
SoundPlace HeardFrom(float x, float y, float z) {
    const double yaw = Yaw * M_PI / 180.0;
    const float rightX = static_cast<float>(std::cos(yaw)), rightZ = static_cast<float>(std::sin(yaw));
    const float aheadX = rightZ, aheadZ = -rightX; // the eye looks down -Z at Yaw 0
    const float dx = x + PosX, dy = y + PosY, dz = z + PosZ;
    SoundPlace place;
    place.x = dx * rightX + dz * rightZ;
    place.y = dy;
    place.z = -(dx * aheadX + dz * aheadZ);
    return place;
}

float Fade(const SoundPlace& place) {
    const float distance = std::sqrt(place.x * place.x + place.y * place.y + place.z * place.z);
    return 1.0f / (1.0f + distance / kEditFadeDistance);
}

} // namespace

void ResetSounds() {
    state = SoundState{};
    SoundVolume = kMaxVolume;
    SoundMuted = false;
}

void StartSounds() {
    if (state.started)
        return;
    state.started = true;
    std::string problem;
    if (!StartAudio(problem)) {
        std::fprintf(stderr, "tolvara: no sound: %s; the game plays on in silence.\n",
                     problem.c_str());
        return;
    }
    // For the tests that capture the sound: where the capture starts on the
    // monotonic clock.
    const char* report = std::getenv("TOLVARA_REPORT_FRAMES");
    if (report != nullptr && *report != '\0')
        std::fprintf(stderr, "tolvara: sound started at %.3f ms\n",
                     static_cast<double>(ClockNow()) / 1e6);
    SetAudioGain(PlayerGain());
    std::vector<std::string> problems;
    for (int n = 0; n < kSoundCount; ++n) {
        SoundSamples samples;
        if (!ReadSoundFile(SoundFile(n).path, samples, problem) ||
            !AddSound(n, samples, problem))
            problems.push_back(problem);
    }
    if (problems.size() == static_cast<size_t>(kSoundCount)) {
        std::fprintf(stderr, "tolvara: no sound: none of the sound files can be played (%s); the "
                             "game plays on in silence.\n",
                     problems.front().c_str());
    } else {
        for (const std::string& why : problems)
            std::fprintf(stderr, "tolvara: sound %s; the game plays on without it.\n",
                         why.c_str());
    }
    StartLoop(kOutdoors, kBedGain);
}

void StopSounds() {
    if (state.started)
        StopAudio();
    state.started = false;
}

bool SoundsStarted() {
    return state.started;
}

void SoundsOfWalking(float wanted, float moved) {
    if (!(moved > 0.0f)) {
        // Standing still: the next walk starts with a step at once.
        state.walkedSinceStep = kStepLength - kFirstStepAfter;
    } else {
        state.walkedSinceStep += moved;
        if (state.walkedSinceStep >= kStepLength) {
            state.walkedSinceStep = std::fmod(state.walkedSinceStep, kStepLength);
            PlayFootstep();
        }
    }
    // A cycle that asks next to nothing (a message right after another) can
    // creep the last bit of the way to a wall: it neither starts nor ends a
    // contact.
    if (wanted > 0.0f && wanted < kTinyWalk)
        return;
    const bool held = wanted > 0.0f && moved < wanted * kHeldPart;
    if (held && !state.againstWall) {
        SoundPlace ahead;
        ahead.z = -1.0f;
        PlaySound(kBump, ahead, kBumpGain);
    }
    state.againstWall = held;
}

void SoundOfEdit(const EditOutcome& outcome) {
    int sound = -1;
    switch (outcome.result) {
    case EditResult::Placed:
        sound = kPlace;
        break;
    case EditResult::Cleared:
        sound = kRemove;
        break;
    case EditResult::Undone:
        sound = kUndo;
        break;
    case EditResult::Saved:
        sound = kSaved;
        break;
    case EditResult::NotSaved:
        sound = kNotSaved;
        break;
    case EditResult::Refused:
        sound = kRefused;
        break;
    case EditResult::Nothing:
    case EditResult::Shown:
        return;
    }
    const bool fromCell = outcome.result == EditResult::Placed ||
                          outcome.result == EditResult::Cleared ||
                          outcome.result == EditResult::Undone;
    if (!fromCell) {
        PlaySound(sound, SoundPlace{}, kEditGain);
        return;
    }
    // The cell's middle: on the ground storey at eye height, above it a storey up.
    const float y = outcome.storey == 0 ? 0.0f : kStoreyTopY;
    const SoundPlace place = HeardFrom(CellX(outcome.column), y, CellZ(outcome.row));
    PlaySound(sound, place, kEditGain * Fade(place));
}

void ToggleMute() {
    SetSoundMuted(!SoundMuted);
}

void SetSoundMuted(bool muted) {
    SoundMuted = muted;
    SetAudioGain(PlayerGain());
}

void SoundsWhileShown(bool shown) {
    PauseAudio(!shown);
}
