// Test pictures made on the spot with libjpeg.
#include "tests/support/JpegSamples.h"

#include <cstdlib>
#include <stdexcept>

// Encodes raw samples into JPEG bytes in memory, finds the frame header in such bytes and computes
// a gradient picture to feed the encoder. The encoder sets up libjpeg in the order the library
// needs, feeds one row at a time and copies the result into a string. The gradient's output fits
// straight in as RGB samples.
std::string EncodeJpeg(int width, int height, J_COLOR_SPACE space,
                       const std::vector<uint8_t>& samples, int quality, JpegScans scans) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.in_color_space = space;
    info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    // Derives the file's colour space from in_color_space and resets the tables, sampling and scan
    // settings, so the input fields must be set before it and the changes below must come after
    // it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    // Declared outside the branch because info.scan_info points into it until compression has
    // finished.
    std::vector<jpeg_scan_info> bands;
    if (scans == JpegScans::Progressive)
        jpeg_simple_progression(&info);
    if (scans == JpegScans::OneScanPerBand) {
        // Ss and Se stay 0, so this scan carries the DC coefficients of all components;
        // progressive AC scans may hold one component each. Three components give 1 + 3 * 63 = 190
        // scans.
        jpeg_scan_info dc{};
        dc.comps_in_scan = info.num_components;
        for (int c = 0; c < info.num_components; ++c)
            dc.component_index[c] = c;
        bands.push_back(dc);
        for (int c = 0; c < info.num_components; ++c)
            for (int k = 1; k < 64; ++k) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = ac.Se = k;
                bands.push_back(ac);
            }
        info.scan_info = bands.data();
        info.num_scans = static_cast<int>(bands.size());
    }
    if (samples.size() != static_cast<size_t>(width) * height * info.input_components)
        throw std::invalid_argument("EncodeJpeg: sample count does not match the size");
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(&samples[info.next_scanline * rowBytes]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc and jpeg_destroy_compress does not release
    // it.
    std::free(buffer);
    return bytes;
}

size_t FrameHeaderOffset(const std::string& jpeg) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (static_cast<uint8_t>(jpeg[i + 1]) == 0xC0 ||
                                                      static_cast<uint8_t>(jpeg[i + 1]) == 0xC2))
            return i;
    throw std::runtime_error("no start-of-frame marker");
}

std::vector<uint8_t> GradientRgb(int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red runs from 40 at the left to 200 at the right, so both sides must be at least 2
            // to avoid dividing by zero.
            rgb.push_back(static_cast<uint8_t>(40 + 160 * x / (width - 1)));
            rgb.push_back(static_cast<uint8_t>(40 + 160 * y / (height - 1)));
            rgb.push_back(static_cast<uint8_t>(200 - 60 * (x + y) / (width + height - 2)));
        }
    return rgb;
}
