// SoundFile: a sound file of the Data folder read and decoded, the same way
// on every target: Ogg Vorbis through stb_vorbis (platform/StbVorbis.c), with
// bounds on the file and on what it may decode to, as the pictures have
// (gfx/PictureLimits). Plain functions; owns no state.
#pragma once

#include "platform/Audio.h"

#include <cstddef>
#include <cstdint>
#include <string>

// No sound file the game reads is longer (the game's own are a few KB).
constexpr size_t kMaxSoundFileBytes = 4u << 20;
// Nor may one decode to more samples than this, all channels (three minutes
// of 48 kHz mono): a few header bytes can declare any length.
constexpr uint64_t kMaxSoundSamples = 3ull * 60 * 48000;

// Decodes the bytes of an Ogg Vorbis file. False, with the reason in problem
// ("not an Ogg Vorbis file", "cut short", ...), for anything else: empty,
// another format, truncated, too long, more than two channels.
bool DecodeSoundBytes(const std::string& bytes, SoundSamples& sound, std::string& problem);

// Reads and decodes a sound file; the reason names the file.
bool ReadSoundFile(const std::string& path, SoundSamples& sound, std::string& problem);
