// Audio: sound out, one of the seams of the platform contract
// (platform/Platform.h). A backend (platform/openal/OpenALAudio, the desktop's
// and the page's; platform/null/NullAudio) gives:
//   StartAudio, StopAudio          the sound device, up and down; none: silence
//   AddSound                       a sound's samples, kept under a number
//   PlaySound                      a sound once, from a place, at a gain
//   StartLoop                      a sound over and over (the outdoor bed)
//   SetAudioGain                   the player's volume over every sound
//   PauseAudio                     everything held while the window is hidden
// and never throws: a game without sound plays on in silence.
//
// Places are the listener's own: x to the right, y up, z behind, in world
// units; the game says how loud (distance included), the backend only pans.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A sound's samples: 16-bit, interleaved when stereo.
struct SoundSamples {
    int channels = 0;   // 1 or 2
    int sampleRate = 0; // samples a second per channel
    std::vector<int16_t> samples;
};

// Where a sound comes from, as the listener hears it.
struct SoundPlace {
    float x = 0, y = 0, z = 0; // right, up, behind; (0, 0, 0): at the listener
};

// Opens the sound device. False, with the reason in problem, when there is
// none or it cannot be opened; every call below then does nothing.
bool StartAudio(std::string& problem);
// Stops every sound and closes the device; safe when it never opened.
void StopAudio();

// Keeps samples under sound (0 up); false, with the reason, when the device
// takes them not. Replaces what that number held.
bool AddSound(int sound, const SoundSamples& samples, std::string& problem);
// Plays a kept sound once from place at gain (0..1); a sound not kept, or no
// device, plays nothing.
void PlaySound(int sound, const SoundPlace& place, float gain);
// Plays a kept sound over and over at the listener, at gain, without a gap.
void StartLoop(int sound, float gain);

// The player's volume (0..1) over every sound, and the mute.
void SetAudioGain(float gain);
// Holds (true) or resumes (false) every sound, the loop too: a hidden window
// costs nothing.
void PauseAudio(bool paused);
