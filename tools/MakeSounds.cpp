// tolvara_make_sounds: synthesizes the sounds of the game's data set
// (world/DataFiles.h), a maker each, and writes them as Ogg Vorbis files
// into the folder given on the command line (its sounds/ folder).
//
// Everything is made from noise, filters, damped tones and envelopes, seeded
// by constants, so every run writes the same bytes (the Ogg stream's serial
// number is a constant too). The outdoor bed is periodic: its noise is
// filtered round the loop twice so that its end runs into its start, and its
// slow swells and birds fit the loop whole, so it loops without a click.
#include "platform/Files.h"
#include "world/DataFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265358979f;

using Wave = std::vector<float>;

// ---- Sources, filters and envelopes ------------------------------------------

// A repeatable white noise in -1..1.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

  private:
    uint32_t state_;
};

// A band-pass biquad (constant peak gain), run in place; state carries over
// between calls, so a loop can be filtered round twice.
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(float centre, float q) {
        const float w = 2 * kPi * centre / kRate;
        const float alpha = std::sin(w) / (2 * q);
        const float a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float Run(float x) {
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A one-pole low-pass.
struct LowPass {
    float k, y = 0;
    explicit LowPass(float cutoff) : k(1 - std::exp(-2 * kPi * cutoff / kRate)) {}
    float Run(float x) { return y += k * (x - y); }
};

Wave Silence(float seconds) {
    return Wave(static_cast<size_t>(seconds * kRate), 0.0f);
}

// A fast rise over attack seconds, then an exponential fall of time constant decay.
float Envelope(float t, float attack, float decay) {
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Band-passed noise under an envelope, added at start seconds.
void AddNoiseBurst(Wave& wave, uint32_t seed, float start, float centre, float q, float attack,
                   float decay, float level) {
    Noise noise(seed);
    BandPass band(centre, q);
    for (size_t n = static_cast<size_t>(start * kRate); n < wave.size(); ++n) {
        const float t = static_cast<float>(n) / kRate - start;
        wave[n] += level * Envelope(t, attack, decay) * band.Run(noise.Next());
    }
}

// A damped tone gliding from one pitch to another, added at start seconds.
void AddTone(Wave& wave, float start, float fromHz, float toHz, float attack, float decay,
             float level) {
    float phase = 0;
    for (size_t n = static_cast<size_t>(start * kRate); n < wave.size(); ++n) {
        const float t = static_cast<float>(n) / kRate - start;
        const float glide = std::exp(-t / 0.08f);
        phase += 2 * kPi * (toHz + (fromHz - toHz) * glide) / kRate;
        wave[n] += level * Envelope(t, attack, decay) * std::sin(phase);
    }
}

// Scaled so that its loudest sample is peak.
Wave Normalized(Wave wave, float peak) {
    float most = 0;
    for (float sample : wave)
        most = std::max(most, std::fabs(sample));
    if (most > 0)
        for (float& sample : wave)
            sample *= peak / most;
    return wave;
}

// ---- The sounds ----------------------------------------------------------------

// A footstep on the open ground: a scuff of gravel over a soft heel.
Wave GroundStep(int variant) {
    Wave wave = Silence(0.22f);
    const float v = static_cast<float>(variant);
    AddNoiseBurst(wave, 11 + variant, 0.0f, 110 + 15 * v, 0.8f, 0.004f, 0.03f, 1.2f);
    AddNoiseBurst(wave, 23 + variant, 0.012f, 900 + 230 * v, 0.9f, 0.006f, 0.045f + 0.006f * v,
                  0.8f);
    AddNoiseBurst(wave, 37 + variant, 0.03f, 2600 + 300 * v, 1.5f, 0.01f, 0.03f, 0.25f);
    return Normalized(wave, 0.7f);
}

// A footstep on floor tiles: a hard click and a short ring.
Wave TileStep(int variant) {
    Wave wave = Silence(0.22f);
    const float v = static_cast<float>(variant);
    AddNoiseBurst(wave, 51 + variant, 0.0f, 3200 + 350 * v, 1.2f, 0.001f, 0.012f, 1.0f);
    AddTone(wave, 0.0f, 1150 + 90 * v, 1050 + 80 * v, 0.001f, 0.035f, 0.35f);
    AddNoiseBurst(wave, 67 + variant, 0.0f, 160 + 20 * v, 0.9f, 0.002f, 0.025f, 0.9f);
    return Normalized(wave, 0.7f);
}

// A soft bump into a wall: a dull thud.
Wave Bump() {
    Wave wave = Silence(0.3f);
    AddTone(wave, 0.0f, 120, 60, 0.003f, 0.07f, 1.0f);
    AddNoiseBurst(wave, 81, 0.0f, 180, 0.7f, 0.003f, 0.05f, 0.8f);
    return Normalized(wave, 0.6f);
}

Wave Place() {
    Wave wave = Silence(0.3f);
    AddTone(wave, 0.0f, 520, 330, 0.002f, 0.06f, 1.0f);
    AddNoiseBurst(wave, 91, 0.0f, 1400, 1.0f, 0.001f, 0.02f, 0.6f);
    return Normalized(wave, 0.7f);
}

Wave Remove() {
    Wave wave = Silence(0.3f);
    AddNoiseBurst(wave, 101, 0.0f, 700, 0.7f, 0.01f, 0.08f, 1.0f);
    AddTone(wave, 0.0f, 260, 420, 0.005f, 0.05f, 0.5f);
    return Normalized(wave, 0.6f);
}

Wave Undo() {
    Wave wave = Silence(0.35f);
    AddTone(wave, 0.0f, 660, 660, 0.003f, 0.05f, 0.8f);
    AddTone(wave, 0.09f, 494, 494, 0.003f, 0.07f, 0.8f);
    return Normalized(wave, 0.55f);
}

Wave Saved() {
    Wave wave = Silence(0.6f);
    AddTone(wave, 0.0f, 523, 523, 0.004f, 0.12f, 0.8f);
    AddTone(wave, 0.11f, 784, 784, 0.004f, 0.18f, 0.8f);
    return Normalized(wave, 0.55f);
}

Wave NotSaved() {
    Wave wave = Silence(0.6f);
    for (int harmonic = 1; harmonic <= 5; harmonic += 2) {
        const float h = static_cast<float>(harmonic);
        AddTone(wave, 0.0f, 330 * h, 330 * h, 0.004f, 0.12f, 0.6f / h);
        AddTone(wave, 0.16f, 233 * h, 233 * h, 0.004f, 0.16f, 0.6f / h);
    }
    return Normalized(wave, 0.55f);
}

Wave Refused() {
    Wave wave = Silence(0.3f);
    AddTone(wave, 0.0f, 196, 196, 0.003f, 0.04f, 0.8f);
    AddTone(wave, 0.08f, 185, 185, 0.003f, 0.05f, 0.8f);
    return Normalized(wave, 0.5f);
}

// A bird far off: a few quick falling chirps, added at start seconds.
void AddBird(Wave& wave, float start, float pitch, int chirps) {
    for (int c = 0; c < chirps; ++c)
        AddTone(wave, start + 0.11f * static_cast<float>(c), pitch * 1.25f, pitch, 0.008f, 0.03f,
                0.05f);
}

// The outdoor bed: wind that swells and falls, far-off birds, periodic over
// its length so that it loops without a click.
Wave Outdoors() {
    constexpr float kSeconds = 6.0f;
    const size_t length = static_cast<size_t>(kSeconds * kRate);
    Noise noise(131);
    Wave white(length);
    for (float& sample : white)
        sample = noise.Next();
    LowPass low(320), lower(180);
    BandPass gust(500, 0.6f);
    Wave wind(length), gusts(length);
    // Round twice: the second pass starts from the filters' state at the
    // first pass's end, so the loop's end runs into its start.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t n = 0; n < length; ++n) {
            wind[n] = lower.Run(low.Run(white[n]));
            gusts[n] = gust.Run(white[n]);
        }
    Wave wave(length);
    for (size_t n = 0; n < length; ++n) {
        const float t = static_cast<float>(n) / kRate;
        // Swells of whole periods over the loop.
        const float swell = 0.75f + 0.25f * std::sin(2 * kPi * t / kSeconds) +
                            0.1f * std::sin(2 * kPi * 3 * t / kSeconds + 1.0f);
        const float gustSwell = 0.5f + 0.5f * std::sin(2 * kPi * 2 * t / kSeconds + 2.0f);
        wave[n] = 3.0f * swell * wind[n] + 0.05f * gustSwell * gusts[n];
    }
    AddBird(wave, 1.1f, 3100, 3);
    AddBird(wave, 3.4f, 2700, 2);
    AddBird(wave, 4.6f, 3400, 4);
    return Normalized(wave, 0.35f);
}

// ---- Ogg Vorbis ------------------------------------------------------------------

constexpr int kSerialNumber = 0x546F6C76; // "Tolv": the same bytes every run

void AppendPage(std::string& bytes, const ogg_page& page) {
    bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// The wave as an Ogg Vorbis file (mono at kRate, at quality -0.1..1).
bool EncodeVorbis(const Wave& wave, float quality, std::string& bytes) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kRate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "tolvara_make_sounds");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerialNumber);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(bytes, page);

    // Pieces of the wave, then a piece of none, which ends the stream.
    constexpr size_t kPiece = 1024;
    for (size_t at = 0;; at += kPiece) {
        const size_t count = at < wave.size() ? std::min(kPiece, wave.size() - at) : 0;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t n = 0; n < count; ++n)
                buffer[0][n] = std::clamp(wave[at + n], -1.0f, 1.0f);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(bytes, page);
            }
        }
        if (count == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(bytes, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

struct Job {
    const char* file; // as the data set names it, in the Data folder
    float quality;
    std::function<Wave()> make;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER  (writes DATA_FOLDER/sounds/*.ogg)\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const Job jobs[] = {
        {"sounds/step-ground-1.ogg", 0.2f, [] { return GroundStep(0); }},
        {"sounds/step-ground-2.ogg", 0.2f, [] { return GroundStep(1); }},
        {"sounds/step-ground-3.ogg", 0.2f, [] { return GroundStep(2); }},
        {"sounds/step-ground-4.ogg", 0.2f, [] { return GroundStep(3); }},
        {"sounds/step-tile-1.ogg", 0.2f, [] { return TileStep(0); }},
        {"sounds/step-tile-2.ogg", 0.2f, [] { return TileStep(1); }},
        {"sounds/step-tile-3.ogg", 0.2f, [] { return TileStep(2); }},
        {"sounds/step-tile-4.ogg", 0.2f, [] { return TileStep(3); }},
        {"sounds/bump.ogg", 0.2f, Bump},
        {"sounds/place.ogg", 0.2f, Place},
        {"sounds/remove.ogg", 0.2f, Remove},
        {"sounds/undo.ogg", 0.2f, Undo},
        {"sounds/saved.ogg", 0.2f, Saved},
        {"sounds/not-saved.ogg", 0.2f, NotSaved},
        {"sounds/refused.ogg", 0.2f, Refused},
        {"sounds/outdoors.ogg", 0.0f, Outdoors},
    };
    // One maker for each sound of the data set (world/DataFiles.h), and no other.
    bool made[std::size(jobs)] = {};
    for (int n = 0; n < kSoundCount; ++n) {
        const std::string name = DataFileName(SoundFile(n));
        size_t job = 0;
        while (job < std::size(jobs) && name != jobs[job].file)
            ++job;
        if (job == std::size(jobs)) {
            std::fprintf(stderr, "%s: no maker for %s\n", argv[0], name.c_str());
            return 2;
        }
        made[job] = true;
    }
    for (size_t job = 0; job < std::size(jobs); ++job)
        if (!made[job]) {
            std::fprintf(stderr, "%s: %s is no sound of the data set\n", argv[0], jobs[job].file);
            return 2;
        }
    for (const Job& job : jobs) {
        const std::string path = folder + "/" + job.file;
        std::string bytes;
        if (!EncodeVorbis(job.make(), job.quality, bytes)) {
            std::fprintf(stderr, "%s: the Vorbis encoder refused %s\n", argv[0], path.c_str());
            return 1;
        }
        const std::string problem = WriteFileReplacing(path, bytes);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
