// OpenALAudio: the sound seam (platform/Audio.h) on OpenAL 1.1, the same on
// both targets: OpenAL Soft on the desktop, emscripten's OpenAL on Web Audio
// in the page. Owns the device, its context, a buffer a sound, a few sources
// for the sounds played once and one for the loop. Positions are the
// listener's own (AL_SOURCE_RELATIVE); the game says how loud, so the
// distance model is off.
#include "platform/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace {

// As many sounds at once as a run and a few edits make.
constexpr int kOneShotSources = 12;

using PauseDevice = void (*)(ALCdevice*);

// The default values mean "not started", and StopAudio goes back to them by assigning a fresh
// OpenAL. A context that is not null is what the other functions take as the sign that sound is
// on.
struct OpenAL {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<int, ALuint> buffers;
    std::vector<ALuint> sources; // the one-shots'
    // Where FreeSource starts looking: one past the source it gave last.
    size_t nextSource = 0;
    ALuint loop = 0;
    bool paused = false;
    PauseDevice pauseDevice = nullptr; // ALC_SOFT_pause_device's, where there is one
    PauseDevice resumeDevice = nullptr;
};
OpenAL al;

std::string ErrorText(ALenum error) {
    switch (error) {
    case AL_OUT_OF_MEMORY:
        return "out of memory";
    case AL_INVALID_VALUE:
        return "invalid value";
    case AL_INVALID_ENUM:
        return "invalid enum";
    default:
        return "error " + std::to_string(error);
    }
}

// A one-shot source that is not playing, else the one that started longest ago.
ALuint FreeSource() {
    // Goes once round the ring from nextSource. With 12 sources and nextSource 10 it tries 10, 11,
    // 0 and so on; if 0 is free (n = 2), nextSource becomes 1. The remainder needs at least one
    // source, which PlaySound checks before it calls.
    for (size_t n = 0; n < al.sources.size(); ++n) {
        const ALuint source = al.sources[(al.nextSource + n) % al.sources.size()];
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A paused source counts as busy: PauseAudio holds its sound to resume it later.
        if (state != AL_PLAYING && state != AL_PAUSED) {
            al.nextSource = (al.nextSource + n + 1) % al.sources.size();
            return source;
        }
    }
    const ALuint source = al.sources[al.nextSource];
    al.nextSource = (al.nextSource + 1) % al.sources.size();
    // All are busy, so this one's sound is cut off. It must stop first, because OpenAL refuses a
    // new buffer on a source that is playing or paused.
    alSourceStop(source);
    return source;
}

} // namespace

bool StartAudio(std::string& problem) {
    // Started already: the device and the sounds added so far are kept.
    if (al.context != nullptr)
        return true;
    al.device = alcOpenDevice(nullptr);
    if (al.device == nullptr) {
        problem = "no sound device could be opened";
        return false;
    }
    al.context = alcCreateContext(al.device, nullptr);
    if (al.context == nullptr || alcMakeContextCurrent(al.context) != ALC_TRUE) {
        problem = "the sound device gave no OpenAL context";
        // StopAudio releases whatever was made up to here and resets al, so a later StartAudio
        // begins from nothing.
        StopAudio();
        return false;
    }
    alDistanceModel(AL_NONE);
    al.sources.assign(kOneShotSources, 0);
    alGenSources(kOneShotSources, al.sources.data());
    alGenSources(1, &al.loop);
    // One check serves for the calls above, as OpenAL holds on to an error until it is read.
    if (alGetError() != AL_NO_ERROR) {
        problem = "the sound device gave no sources";
        StopAudio();
        return false;
    }
    for (ALuint source : al.sources)
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(al.loop, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(al.loop, AL_LOOPING, AL_TRUE);
    // Looked up at run time because not every device has the extension; without both functions
    // PauseAudio pauses source by source.
    if (alcIsExtensionPresent(al.device, "ALC_SOFT_pause_device")) {
        al.pauseDevice = reinterpret_cast<PauseDevice>(
            alcGetProcAddress(al.device, "alcDevicePauseSOFT"));
        al.resumeDevice = reinterpret_cast<PauseDevice>(
            alcGetProcAddress(al.device, "alcDeviceResumeSOFT"));
    }
    return true;
}

void StopAudio() {
    if (al.context != nullptr) {
        // The order matters: a buffer cannot be deleted while a source holds it, the context must
        // not be current when it is destroyed, and the device closes after its context.
        if (!al.sources.empty())
            alDeleteSources(static_cast<ALsizei>(al.sources.size()), al.sources.data());
        if (al.loop != 0)
            alDeleteSources(1, &al.loop);
        for (const auto& buffer : al.buffers)
            alDeleteBuffers(1, &buffer.second);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(al.context);
    }
    if (al.device != nullptr)
        alcCloseDevice(al.device);
    // Clears the freed names and pointers, so that a second StopAudio does nothing.
    al = OpenAL{};
}

bool AddSound(int sound, const SoundSamples& samples, std::string& problem) {
    if (al.context == nullptr) {
        problem = "no sound device";
        return false;
    }
    ALuint buffer = 0;
    // Throws away an error left by an earlier call, so that the one read below belongs to this
    // sound.
    alGetError();
    alGenBuffers(1, &buffer);
    // OpenAL wants the size in bytes: 1000 samples of 16 bits are 2000 bytes. Any channel count
    // but 2 is taken as mono.
    alBufferData(buffer, samples.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples.samples.data(),
                 static_cast<ALsizei>(samples.samples.size() * sizeof(int16_t)),
                 samples.sampleRate);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        problem = "OpenAL took not the samples: " + ErrorText(error);
        return false;
    }
    // The old buffer goes only after the new one is filled, so a failed AddSound leaves the sound
    // kept before as it was.
    auto kept = al.buffers.find(sound);
    if (kept != al.buffers.end()) {
        alDeleteBuffers(1, &kept->second);
        kept->second = buffer;
    } else {
        al.buffers[sound] = buffer;
    }
    return true;
}

void PlaySound(int sound, const SoundPlace& place, float gain) {
    const auto kept = al.buffers.find(sound);
    if (al.context == nullptr || kept == al.buffers.end() || al.sources.empty())
        return;
    const ALuint source = FreeSource();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(kept->second));
    alSource3f(source, AL_POSITION, place.x, place.y, place.z);
    alSourcef(source, AL_GAIN, gain);
    alSourcePlay(source);
}

void StartLoop(int sound, float gain) {
    const auto kept = al.buffers.find(sound);
    if (al.context == nullptr || kept == al.buffers.end())
        return;
    // A playing source takes no other buffer, so the loop stops first; there is one loop at a
    // time, and a new one replaces it.
    alSourceStop(al.loop);
    alSourcei(al.loop, AL_BUFFER, static_cast<ALint>(kept->second));
    alSourcef(al.loop, AL_GAIN, gain);
    alSourcePlay(al.loop);
}

void SetAudioGain(float gain) {
    // The listener's gain multiplies each source's own. Without a context the value is not kept,
    // so it has to be set after StartAudio.
    if (al.context != nullptr)
        alListenerf(AL_GAIN, gain);
}

void PauseAudio(bool paused) {
    if (al.context == nullptr || paused == al.paused)
        return;
    al.paused = paused;
    if (al.pauseDevice != nullptr && al.resumeDevice != nullptr) {
        // The mixer itself stops: a hidden game costs nothing for its sound.
        (paused ? al.pauseDevice : al.resumeDevice)(al.device);
        return;
    }
    // Without the extension, each source is paused by itself, the loop's included.
    std::vector<ALuint> all = al.sources;
    all.push_back(al.loop);
    for (ALuint source : all) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Only what was playing is paused, and only what is paused is resumed; a sound that had
        // ended would otherwise start again from its beginning.
        if (paused && state == AL_PLAYING)
            alSourcePause(source);
        else if (!paused && state == AL_PAUSED)
            alSourcePlay(source);
    }
}
