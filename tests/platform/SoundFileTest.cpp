// The sound files' decoder (platform/SoundFile): the shipped files decode to
// the samples recorded here, which the page's decoder, the same code, gives
// too; together they fit the page; the outdoor bed's end runs into its start; and every kind of bad file
// is refused with its reason, within the bounds.
#include "offscreen/DataFolders.h"
#include "platform/SoundFile.h"
#include "world/DataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t kBumpChecksum = 240254950u;

std::string ShippedSound(const char* name) {
    std::ifstream file(ShippedDataDir() + "/sounds/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// FNV-1a over the samples' bytes, low byte first.
uint32_t Checksum(const SoundSamples& sound) {
    uint32_t hash = 2166136261u;
    for (int16_t sample : sound.samples)
        for (int shift : {0, 8}) {
            hash ^= static_cast<uint8_t>(static_cast<uint16_t>(sample) >> shift);
            hash *= 16777619u;
        }
    return hash;
}

// The samples of one shipped file, as both targets decode them (tests/web's
// page test asks the page for the same checksum).
TEST(SoundFile, AShippedFileDecodesToTheRecordedSamples) {
    SoundSamples sound;
    std::string problem;
    ASSERT_TRUE(DecodeSoundBytes(ShippedSound("bump.ogg"), sound, problem)) << problem;
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.sampleRate, 22050);
    EXPECT_EQ(sound.samples.size(), 6615u); // 0.3 s, the length the maker made
    EXPECT_EQ(Checksum(sound), kBumpChecksum) << "tools/MakeSounds or the decoder changed";
}

// Every sound of the data set, together, within what the page can carry.
TEST(SoundFile, TheShippedSoundsTakeAtMost200KB) {
    size_t total = 0;
    for (int n = 0; n < kSoundCount; ++n) {
        const std::string name = SoundFile(n).path;
        const std::string bytes = ShippedSound(name.substr(name.rfind('/') + 1).c_str());
        EXPECT_FALSE(bytes.empty()) << name;
        total += bytes.size();
    }
    EXPECT_LE(total, 200u * 1024u) << "the sounds take " << total << " bytes";
}

TEST(SoundFile, TheOutdoorBedLoopsWithoutAClick) {
    SoundSamples sound;
    std::string problem;
    ASSERT_TRUE(DecodeSoundBytes(ShippedSound("outdoors.ogg"), sound, problem)) << problem;
    const std::vector<int16_t>& s = sound.samples;
    ASSERT_GT(s.size(), 22050u);
    // The jump from the last sample to the first is no larger than the walk's
    // own steps from one sample to the next.
    int largestStep = 0;
    for (size_t n = 1; n < s.size(); ++n)
        largestStep = std::max(largestStep, std::abs(s[n] - s[n - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep / 2)
        << "first " << s.front() << ", last " << s.back();
}

TEST(SoundFile, BadFilesAreRefusedWithTheirReason) {
    const std::string good = ShippedSound("place.ogg");
    ASSERT_GT(good.size(), 1000u);
    std::string huge = good;
    huge.resize(kMaxSoundFileBytes + 1, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } const cases[] = {
        {"empty", "", "empty"},
        {"a WAV file", "RIFF\x24\0\0\0WAVEfmt ", "not an Ogg Vorbis file"},
        {"cut in half", good.substr(0, good.size() / 2), "cut short"},
        {"cut by a byte", good.substr(0, good.size() - 1), "cut short"},
        {"only Ogg's mark", "OggS", "cut short"},
        {"huge", huge, "too large"},
        {"an Ogg page of garbage", std::string("OggS\0\x04", 6) + std::string(21, '\0'),
         "not an Ogg Vorbis file"},
    };
    for (const Case& c : cases) {
        SoundSamples sound;
        sound.channels = 7;
        std::string problem;
        EXPECT_FALSE(DecodeSoundBytes(c.bytes, sound, problem)) << c.what;
        EXPECT_EQ(problem.rfind(c.reason, 0), 0u) << c.what << ": " << problem;
        EXPECT_TRUE(sound.samples.empty()) << c.what;
        EXPECT_EQ(sound.channels, 0) << c.what;
    }
}

TEST(SoundFile, AFileNamesItselfInTheReason) {
    const TempDir dir;
    SoundSamples sound;
    std::string problem;
    EXPECT_FALSE(ReadSoundFile(dir.Path() + "/none.ogg", sound, problem));
    EXPECT_EQ(problem.rfind(dir.Path() + "/none.ogg: ", 0), 0u) << problem;
    std::ofstream(dir.Path() + "/empty.ogg").close();
    EXPECT_FALSE(ReadSoundFile(dir.Path() + "/empty.ogg", sound, problem));
    EXPECT_EQ(problem, dir.Path() + "/empty.ogg: empty");
}

} // namespace
