// Sounds: the game's sound rules: which sound, when, how loud and from where.
//
// Owns the player's volume and mute, whether the sounds are loaded, the walk
// since the last footstep, whether the viewer is pressed against a wall, and
// the last footstep's variant. Footsteps follow the distance actually walked
// (walking into a wall makes none), their set the surface under the viewer
// (the open ground or floor tiles 'P'), a little nearer under a slab; a wall
// or block walked into bumps once a contact; edit mode's results sound from
// the cell edited; the outdoor bed loops under it all. Plays through the
// platform's sound seam (platform/Audio.h), the files of the data set's
// table (world/DataFiles.h); knows nothing of OpenAL.
#pragma once

#include "edit/EditMode.h"
#include "launch/CommandLine.h"
#include "platform/Audio.h"

#include <string>

// The player's volume, 0..100 (tolvara.conf's volume, --volume), and whether
// the sound is off (--mute, the M key).
extern int SoundVolume;
extern bool SoundMuted;

// Puts the rules back to their start: nothing loaded, the volume 100, not
// muted (tests call it between cases).
void ResetSounds();

// Opens the sound device, reads the sound files and starts the outdoor bed.
// Called once the first frame is on the screen, so that decoding never delays
// it. A device that cannot be opened, and each file that cannot be played,
// is said once on stderr; the game plays on without them.
void StartSounds();
// Stops every sound and closes the device.
void StopSounds();

// Whether StartSounds has run (with or without a device).
bool SoundsStarted();

// After a movement step: wanted is how far the keys and sticks asked to walk,
// moved how far the viewer went (world units).
void SoundsOfWalking(float wanted, float moved);

// After an edit command: its sound, from the cell it changed.
void SoundOfEdit(const EditOutcome& outcome);

// The M key: the sound off, or on again at the volume.
void ToggleMute();
// The sound off (true) or on at the volume: the page's sound button.
void SetSoundMuted(bool muted);

// Each cycle: a hidden window holds every sound.
void SoundsWhileShown(bool shown);

// How far apart footsteps are, and how far the first one after standing
// still comes, in world units walked (a walk covers 12.5 units a second).
constexpr float kStepLength = 5.0f;
constexpr float kFirstStepAfter = 0.5f;
