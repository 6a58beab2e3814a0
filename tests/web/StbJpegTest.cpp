// The page's JPEG decoder (web/StbJpeg, stb_image) against the desktop's
// (libjpeg): every shipped picture and a table of made ones within 2 levels
// in (nearly) every sample, and damaged or oversized files refused by both with a
// reason, within the same bounds.
#include "gfx/Textures.h"
#include "offscreen/DataFolders.h"
#include "tests/support/JpegSamples.h"
#include "web/StbJpeg.h"
#include "world/DataFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// How far two decoders may differ in a sample: their inverse DCTs and colour
// conversions round differently. Nearly every sample is within 2 levels;
// where a rounding of each of Y and Cb meets in the blue channel (1.772 Cb) a
// sample may be 3 off, one in 100 000 at most (one of the 6.3 million shipped
// samples is).
constexpr int kDecoderTolerance = 2;
constexpr int kRareTolerance = 3;
constexpr double kMaxRareShare = 1e-5;

// Decodes path with both decoders and compares them sample by sample.
void ExpectBothDecodeAlike(const std::string& path) {
    DecodedPicture desktop, page;
    std::string desktopError, pageError;
    ASSERT_TRUE(DecodeJpegFile(path, kMaxPictureSide, desktop, desktopError)) << desktopError;
    ASSERT_TRUE(stbjpeg::DecodeJpegFile(path, kMaxPictureSide, page, pageError)) << pageError;
    ASSERT_EQ(page.width, desktop.width);
    ASSERT_EQ(page.height, desktop.height);
    ASSERT_EQ(page.rgb.size(), desktop.rgb.size());
    int largest = 0;
    size_t worst = 0, rare = 0;
    for (size_t i = 0; i < page.rgb.size(); ++i) {
        const int difference = std::abs(int(page.rgb[i]) - int(desktop.rgb[i]));
        rare += difference > kDecoderTolerance;
        if (difference > largest) {
            largest = difference;
            worst = i;
        }
    }
    EXPECT_LE(largest, kRareTolerance)
        << "pixel " << worst / 3 << " channel " << worst % 3 << ": " << int(page.rgb[worst])
        << " in the page, " << int(desktop.rgb[worst]) << " on the desktop";
    EXPECT_LE(static_cast<double>(rare), kMaxRareShare * static_cast<double>(page.rgb.size()))
        << rare << " of " << page.rgb.size() << " samples more than " << kDecoderTolerance
        << " levels apart";
}

} // namespace

TEST(StbJpeg, DecodesEveryShippedPictureWithinTwoLevelsOfTheDesktop) {
    std::vector<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(ShippedDataDir()))
        if (entry.path().extension() == ".jpg")
            pictures.push_back(entry.path().string());
    std::sort(pictures.begin(), pictures.end());
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kPictureCount));
    for (const std::string& path : pictures) {
        SCOPED_TRACE(path);
        ExpectBothDecodeAlike(path);
    }
}

TEST(StbJpeg, DecodesMadePicturesWithinTwoLevelsOfTheDesktop) {
    struct Case {
        const char* name;
        int width, height;
        J_COLOR_SPACE space;
        int quality;
        JpegScans scans;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, JCS_RGB, 100, JpegScans::Sequential},
        {"odd sides, not square", 17, 9, JCS_RGB, 100, JpegScans::Sequential},
        {"grey-scale", 16, 8, JCS_GRAYSCALE, 100, JpegScans::Sequential},
        {"low quality", 40, 24, JCS_RGB, 30, JpegScans::Sequential},
        {"progressive", 32, 16, JCS_RGB, 90, JpegScans::Progressive},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> samples = {200, 40, 90};
        if (c.width > 1)
            samples = GradientRgb(c.width, c.height);
        if (c.space == JCS_GRAYSCALE)
            samples.resize(static_cast<size_t>(c.width) * c.height);
        ExpectBothDecodeAlike(dir.Write(
            "made.jpg", EncodeJpeg(c.width, c.height, c.space, samples, c.quality, c.scans)));
    }
}

TEST(StbJpeg, RefusesWhatTheDesktopRefusesAndSaysWhy) {
    const std::string good = EncodeJpeg(24, 16, JCS_RGB, GradientRgb(24, 16));
    // The file with the frame header's height and width set.
    auto withSize = [&good](int width, int height) {
        std::string bytes = good;
        const size_t frame = FrameHeaderOffset(bytes);
        bytes[frame + 5] = static_cast<char>(height >> 8);
        bytes[frame + 6] = static_cast<char>(height & 0xFF);
        bytes[frame + 7] = static_cast<char>(width >> 8);
        bytes[frame + 8] = static_cast<char>(width & 0xFF);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // part of the page decoder's error
    };
    const Case cases[] = {
        {"empty", "", "not a JPEG file"},
        {"text", "Level.dat is no picture", "not a JPEG file"},
        {"cut in the middle", good.substr(0, good.size() / 2), "ends early"},
        {"cut before the end marker", good.substr(0, good.size() - 2), "ends early"},
        {"a side over the limit", withSize(20000, 8), "at most 16384 a side"},
        {"too many pixels", withSize(16000, 16000), "would take 976 MB, at most 64 MB"},
        {"one scan per band",
         EncodeJpeg(16, 16, JCS_RGB, GradientRgb(16, 16), 90, JpegScans::OneScanPerBand),
         "more than 100 scans"},
        {"a zero-length segment", good.substr(0, 2) + std::string("\xFF\xE0\x00\x00", 4),
         "a segment of length 0"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("bad.jpg", c.bytes);
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(stbjpeg::DecodeJpegFile(path, kMaxPictureSide, picture, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(picture.width, 0u);
        EXPECT_TRUE(picture.rgb.empty());
        // The same bytes from memory get the same answer.
        std::string fromMemory;
        EXPECT_FALSE(stbjpeg::DecodeJpegBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                              c.bytes.size(), kMaxPictureSide, picture,
                                              fromMemory));
        EXPECT_EQ(fromMemory, error);
        std::string desktopError;
        EXPECT_FALSE(DecodeJpegFile(path, kMaxPictureSide, picture, desktopError))
            << "the desktop decodes what the page refuses";
    }
}

TEST(StbJpeg, ReadsOnlyRegularFilesOfBoundedSize) {
    TempDir dir;
    const std::string fifo = dir.Path() + "/fifo.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A good picture followed by zeros, one byte over the file limit; sparse,
    // so it costs no disk.
    const std::string giant = dir.Write("giant.jpg", EncodeJpeg(8, 8, JCS_RGB, GradientRgb(8, 8)));
    ASSERT_EQ(truncate(giant.c_str(), stbjpeg::kMaxJpegFileBytes + 1), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", fifo, "not a regular file (a FIFO)"},
        {"a folder", dir.Path(), "not a regular file (a directory)"},
        {"no file", dir.Path() + "/missing.jpg", "no such file or folder"},
        {"over the size limit", giant, "picture file too large: more than 32 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(stbjpeg::DecodeJpegFile(c.path, kMaxPictureSide, picture, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(picture.rgb.empty());
    }
}

TEST(StbJpeg, KeepsTheCallersSideLimit) {
    TempDir dir;
    const std::string path = dir.Write("wide.jpg", EncodeJpeg(40, 8, JCS_RGB, GradientRgb(40, 8)));
    DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(stbjpeg::DecodeJpegFile(path, 32, picture, error));
    EXPECT_NE(error.find("40 x 8, at most 32 a side"), std::string::npos) << error;
    EXPECT_TRUE(stbjpeg::DecodeJpegFile(path, 40, picture, error)) << error;
    EXPECT_EQ(picture.width, 40u);
}
