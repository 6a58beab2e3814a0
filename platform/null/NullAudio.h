// NullAudio: the null backend's sound (platform/null/NullAudio.cpp), which
// plays nothing and keeps a record of what it was asked, for the tests of the
// game's sound rules: which sound, from where, how loud.
#pragma once

#include "platform/Audio.h"

#include <string>
#include <vector>

// One PlaySound or StartLoop call.
struct NullSoundPlayed {
    int sound;
    SoundPlace place;
    float gain;
    bool loop;
};

// What the null audio was asked since the last ResetNullAudio.
struct NullAudioRecord {
    bool started = false;
    std::vector<int> added;              // the sounds AddSound kept
    std::vector<NullSoundPlayed> played; // in the order asked
    float gain = 1.0f;                   // SetAudioGain's last
    bool paused = false;                 // PauseAudio's last
};
const NullAudioRecord& NullAudio();

// Forgets the record; with failStart, StartAudio fails from now on ("no sound
// device (null audio)").
void ResetNullAudio(bool failStart = false);
