// Test pictures made on the spot: small JPEG files encoded with libjpeg, and
// ways to damage them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

// How the coefficients are laid out in the file.
enum class JpegScans {
    Sequential,     // one scan, the usual baseline file
    Progressive,    // libjpeg's standard progressive script (about ten scans)
    OneScanPerBand, // progressive with every AC coefficient of every component in
                    // a scan of its own: 1 + 63 a component, all legal
};

// Encodes samples (rows from the top, as many bytes a pixel as the colour
// space has components) into JPEG file bytes: 4:4:4 sampling, so that colours
// survive at high quality.
std::string EncodeJpeg(int width, int height, J_COLOR_SPACE space,
                       const std::vector<uint8_t>& samples, int quality = 100,
                       JpegScans scans = JpegScans::Sequential);

// Offset of the start-of-frame marker (0xFF 0xC0 sequential, 0xFF 0xC2
// progressive) in JPEG bytes; the precision byte follows its length, then
// height and width.
size_t FrameHeaderOffset(const std::string& jpeg);

// A smooth RGB picture where every pixel differs from its neighbours and from
// its mirror images, so flips and swaps show.
std::vector<uint8_t> GradientRgb(int width, int height);
