// StbJpeg: stb_image's JPEG reader with the desktop decoder's bounds. The
// marker walk below runs first, so that stb_image only ever sees a file with
// an end marker and a bounded number of scans.
#include "web/StbJpeg.h"

#include "gfx/JpegFile.h"
#include "gfx/PictureLimits.h"

#include "platform/Files.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// The page has no SIMD; the desktop tests decode exactly as the page does.
#define STBI_NO_SIMD
#include <stb_image.h>

namespace stbjpeg {

namespace {

constexpr uint8_t kMarkerStart = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kTemporary = 0x01; // TEM: a marker with no length

bool IsStandalone(uint8_t marker) {
    return marker == kTemporary || (marker >= kFirstRestart && marker <= kLastRestart);
}

// Walks the file's markers from the start to the end-of-image marker,
// stepping over segments by their lengths and over each scan's coded data.
// Returns what is wrong, or an empty text.
std::string CheckMarkers(const uint8_t* bytes, size_t size) {
    if (size < 2 || bytes[0] != kMarkerStart || bytes[1] != kStartOfImage)
        return "not a JPEG file";
    size_t at = 2;
    int scans = 0;
    while (at < size) {
        if (bytes[at] != kMarkerStart)
            return "no marker where one should be, at byte " + std::to_string(at);
        while (at < size && bytes[at] == kMarkerStart) // fill bytes
            ++at;
        if (at >= size)
            break;
        const uint8_t marker = bytes[at++];
        if (marker == kEndOfImage)
            return std::string();
        if (IsStandalone(marker))
            continue;
        if (size - at < 2)
            break;
        const size_t length = static_cast<size_t>(bytes[at]) << 8 | bytes[at + 1];
        if (length < 2)
            return "a segment of length " + std::to_string(length) + " at byte " +
                   std::to_string(at);
        if (size - at < length)
            break;
        at += length;
        if (marker != kStartOfScan)
            continue;
        if (++scans > kMaxJpegScans)
            return "more than " + std::to_string(kMaxJpegScans) + " scans";
        // Coded data runs to the next marker that is neither a stuffed zero
        // nor a restart marker.
        while (at + 1 < size) {
            const uint8_t next = bytes[at + 1];
            if (bytes[at] == kMarkerStart && next != 0 &&
                !(next >= kFirstRestart && next <= kLastRestart))
                break;
            ++at;
        }
        if (at + 1 >= size)
            break;
    }
    return "the file ends early";
}

} // namespace

bool DecodeJpegBytes(const uint8_t* bytes, size_t size, uint32_t maxSide, DecodedPicture& picture,
                     std::string& error) {
    picture = DecodedPicture{};
    if (size > kMaxJpegFileBytes) {
        error =
            "picture file too large: more than " + std::to_string(kMaxJpegFileBytes >> 20) + " MB";
        return false;
    }
    error = CheckMarkers(bytes, size);
    if (!error.empty())
        return false;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &components)) {
        error = std::string("cannot read the picture's header: ") + stbi_failure_reason();
        return false;
    }
    // Nothing has been allocated for the picture yet.
    if (!PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height), maxSide,
                            error))
        return false;
    constexpr int kRgb = 3;
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &components, kRgb);
    if (pixels == nullptr) {
        error = std::string("cannot decode the picture: ") + stbi_failure_reason();
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * kRgb;
    try {
        picture.rgb.assign(pixels, pixels + count);
    } catch (const std::bad_alloc&) {
        stbi_image_free(pixels);
        error = "not enough memory for the picture";
        return false;
    }
    stbi_image_free(pixels);
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    return true;
}

bool DecodeJpegFile(const std::string& path, uint32_t maxSide, DecodedPicture& picture,
                    std::string& error) {
    const int fd = OpenJpegFile(path, picture, error);
    if (fd < 0)
        return false;
    // One byte past the limit tells a file at the limit from a longer one.
    std::string bytes;
    error = ReadUpTo(fd, kMaxJpegFileBytes + 1, bytes);
    close(fd);
    if (!error.empty())
        return false;
    return stbjpeg::DecodeJpegBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    maxSide, picture, error);
}

} // namespace stbjpeg
