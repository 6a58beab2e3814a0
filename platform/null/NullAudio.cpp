// NullAudio: the sound seam of the null backend (platform/Audio.h): no
// device; every call is recorded, a sound played only once it was added (platform/null/NullAudio.h). Owns the record.
#include "platform/Audio.h"

#include "platform/null/NullAudio.h"

#include <algorithm>

namespace {
NullAudioRecord record;
bool startFails = false;

// As a device does: a sound not kept plays nothing.
bool Kept(int sound) {
    return record.started &&
           std::find(record.added.begin(), record.added.end(), sound) != record.added.end();
}
} // namespace

const NullAudioRecord& NullAudio() {
    return record;
}

void ResetNullAudio(bool failStart) {
    record = NullAudioRecord{};
    startFails = failStart;
}

bool StartAudio(std::string& problem) {
    if (startFails) {
        problem = "no sound device (null audio)";
        return false;
    }
    record.started = true;
    return true;
}

void StopAudio() {
    record.started = false;
}

bool AddSound(int sound, const SoundSamples&, std::string& problem) {
    if (!record.started) {
        problem = "no sound device";
        return false;
    }
    record.added.push_back(sound);
    return true;
}

void PlaySound(int sound, const SoundPlace& place, float gain) {
    if (Kept(sound))
        record.played.push_back({sound, place, gain, false});
}

void StartLoop(int sound, float gain) {
    if (Kept(sound))
        record.played.push_back({sound, SoundPlace{}, gain, true});
}

void SetAudioGain(float gain) {
    record.gain = gain;
}

void PauseAudio(bool paused) {
    record.paused = paused;
}
