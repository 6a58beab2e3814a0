// SoundFile: Ogg Vorbis files read within bounds and decoded by stb_vorbis.
#include "platform/SoundFile.h"

#include "platform/Files.h"

#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace {

// Turns a complete Ogg Vorbis file into interleaved 16-bit samples, or a reason it cannot be
// played. Cheap checks on size, signature and last page run before stb_vorbis sees the bytes; then
// channels, rate and length are checked before and during decoding. Reading from a path adds only
// a bounded read and the path in front of decoding problems. On a decoding failure the sound is
// left empty.
constexpr size_t kOggPageHeader = 27;
constexpr uint8_t kOggEndOfStream = 0x04;

// Whether the bytes end with a whole Ogg page that ends the stream: a file
// cut anywhere short of its end fails this.
bool EndsWithLastPage(const std::string& bytes) {
    // Searches backwards from the last place a header fits: with 100 bytes the first offset tried
    // is 73. Under 27 bytes the loop never runs.
    for (size_t at = bytes.size() >= kOggPageHeader ? bytes.size() - kOggPageHeader + 1 : 0;
         at-- > 0;) {
        if (bytes.compare(at, 4, "OggS") != 0)
            continue;
        if (bytes.size() - at < kOggPageHeader)
            return false;
        const auto byte = [&](size_t n) { return static_cast<uint8_t>(bytes[at + n]); };
        const size_t segments = byte(26);
        if (bytes.size() - at < kOggPageHeader + segments)
            continue; // "OggS" inside a page's data
        // Page length is header, segment table and the table's values summed: two segments of 255
        // and 10 give 27 + 2 + 265 = 294.
        size_t length = kOggPageHeader + segments;
        for (size_t n = 0; n < segments; ++n)
            length += byte(kOggPageHeader + n);
        // Only a page ending exactly at the last byte decides; other matches may be page data, so
        // the search goes on.
        if (at + length == bytes.size())
            return (byte(5) & kOggEndOfStream) != 0;
    }
    return false;
}

} // namespace

// The caller passes problem empty: it is written only on failure, and any text in it at the end
// discards the sound.
bool DecodeSoundBytes(const std::string& bytes, SoundSamples& sound, std::string& problem) {
    sound = SoundSamples{};
    if (bytes.empty()) {
        problem = "empty";
        return false;
    }
    if (bytes.size() > kMaxSoundFileBytes) {
        problem = "too large (over " + std::to_string(kMaxSoundFileBytes >> 20) + " MB)";
        return false;
    }
    if (bytes.compare(0, 4, "OggS") != 0) {
        problem = "not an Ogg Vorbis file";
        return false;
    }
    if (!EndsWithLastPage(bytes)) {
        problem = "cut short (no last page)";
        return false;
    }
    int error = 0;
    stb_vorbis* vorbis =
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()), &error, nullptr);
    if (vorbis == nullptr) {
        problem = "not an Ogg Vorbis file (stb_vorbis error " + std::to_string(error) + ")";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const uint64_t declared = stb_vorbis_stream_length_in_samples(vorbis);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < 8000 ||
        info.sample_rate > 96000) {
        problem = "unplayable: " + std::to_string(info.channels) + " channels at " +
                  std::to_string(info.sample_rate) + " Hz";
    } else if (declared * static_cast<uint64_t>(info.channels) > kMaxSoundSamples) {
        problem = "too long (over " + std::to_string(kMaxSoundSamples) + " samples)";
    } else {
        // Decoded in pieces, never past the bound, whatever the header said.
        constexpr int kPiece = 4096;
        short piece[kPiece * 2];
        for (;;) {
            // Takes the room in shorts but returns frames per channel, so 1000 stereo frames are
            // 2000 samples.
            const int frames =
                stb_vorbis_get_samples_short_interleaved(vorbis, info.channels, piece, kPiece * 2);
            if (frames <= 0)
                break;
            const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(info.channels);
            // Checked before appending, so the samples never exceed the bound.
            if (sound.samples.size() + count > kMaxSoundSamples) {
                problem = "too long (over " + std::to_string(kMaxSoundSamples) + " samples)";
                break;
            }
            sound.samples.insert(sound.samples.end(), piece, piece + count);
        }
        if (problem.empty() && sound.samples.empty())
            problem = "no samples";
    }
    // Failures after opening set problem instead of returning, so the decoder is closed on each
    // path.
    stb_vorbis_close(vorbis);
    if (!problem.empty()) {
        sound = SoundSamples{};
        return false;
    }
    sound.channels = info.channels;
    sound.sampleRate = static_cast<int>(info.sample_rate);
    return true;
}

bool ReadSoundFile(const std::string& path, SoundSamples& sound, std::string& problem) {
    std::string bytes;
    bool cutShort = false;
    // One byte over the limit is requested, so a file of exactly the limit is still accepted.
    problem = ReadRegularFile(path, kMaxSoundFileBytes + 1, bytes, &cutShort);
    if (!problem.empty())
        return false;
    if (cutShort || !DecodeSoundBytes(bytes, sound, problem)) {
        if (cutShort)
            problem = "too large (over " + std::to_string(kMaxSoundFileBytes >> 20) + " MB)";
        problem = path + ": " + problem;
        return false;
    }
    return true;
}
