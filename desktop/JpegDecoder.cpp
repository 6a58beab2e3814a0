// JpegDecoder: the desktop's JPEG decoder (libjpeg) behind gfx/Textures.h's
// DecodeJpegFile and DecodeJpegBytes.
//
// Owns nothing beyond one decode: the decoder state and its rows are released
// before a call returns. The browser build puts web/StbJpeg behind the same
// two functions instead, so the rest of gfx/Textures needs no libjpeg.
#include "gfx/Textures.h"

#include "gfx/JpegFile.h"
#include "gfx/PictureLimits.h"

#include "platform/Files.h"

#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
// ---- Decoding --------------------------------------------------------------

// libjpeg's standard error handler ends the process; this one jumps back into
// DecodeJpegFile with the message, so a bad file is only a failed load.
struct JpegErrorTrap {
    jpeg_error_mgr manager; // first member: libjpeg hands back a pointer to it
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] static void TrapJpegError(j_common_ptr info) {
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->escape, 1);
}

// libjpeg only warns about damaged data (a file that ends early is padded with
// grey and decodes "successfully"); a damaged picture must not become a
// texture, so warnings fail the load as well. Trace messages are ignored.
static void TrapJpegWarning(j_common_ptr info, int level) {
    if (level < 0)
        TrapJpegError(info);
}

// Converts one row of CMYK samples to RGB. Adobe's files (the only common CMYK
// JPEGs, always carrying the Adobe marker) store the inks inverted.
static void CmykRowToRgb(const JSAMPLE* cmyk, uint32_t width, bool inverted, uint8_t* rgb) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int c = inverted ? cmyk[channel] : 255 - cmyk[channel];
            rgb[channel] = static_cast<uint8_t>((c * k + 127) / 255);
        }
    }
}

// libjpeg's working memory for one picture. A progressive file makes libjpeg
// keep every coefficient of the whole picture (up to 6 bytes a pixel); past
// this it refuses the file instead of growing without bound.
static constexpr long kMaxDecoderMemory = 96L << 20;
// A progressive file may hold any number of scans, each one a pass over the
// whole picture; real files have about ten. More than this is refused, so a
// small crafted file cannot keep the decoder busy for minutes.
static constexpr int kMaxScans = 100;

// Stops a file with too many scans, through the same escape as an error.
static void LimitScans(j_common_ptr info) {
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxScans)
        return;
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    std::snprintf(trap->message, sizeof trap->message, "more than %d scans", kMaxScans);
    std::longjmp(trap->escape, 1);
}

// Where the compressed bytes come from: a file or memory.
struct JpegSource {
    FILE* file;
    const uint8_t* bytes;
    size_t size;
};

// The libjpeg part of decoding. Every libjpeg error lands on the setjmp
// below; nothing with a destructor lives in this frame.
static bool DecodeJpegStream(jpeg_decompress_struct& info, JpegErrorTrap& trap,
                             jpeg_progress_mgr& progress, const JpegSource& source,
                             uint32_t maxSide, DecodedPicture& picture, std::string& error) {
    if (setjmp(trap.escape) != 0) {
        error = trap.message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    progress.progress_monitor = LimitScans;
    info.progress = &progress;
    if (source.file != nullptr)
        jpeg_stdio_src(&info, source.file);
    else
        jpeg_mem_src(&info, source.bytes, static_cast<unsigned long>(source.size));
    jpeg_read_header(&info, TRUE);
    // Nothing has been allocated for the picture yet.
    if (!PictureSizeAllowed(info.image_width, info.image_height, maxSide, error))
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int components = cmyk ? 4 : 3;
    if (info.output_components != components) {
        error = "unexpected number of colour components";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
    try {
        picture.rgb.resize(rowBytes * info.output_height);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the picture";
        return false;
    }
    picture.width = info.output_width;
    picture.height = info.output_height;
    // libjpeg's pool owns the CMYK row; jpeg_destroy releases it on every path.
    JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                          JPOOL_IMAGE, info.output_width * 4, 1)
                              : nullptr;
    while (info.output_scanline < info.output_height) {
        uint8_t* out = &picture.rgb[rowBytes * info.output_scanline];
        if (cmyk) {
            jpeg_read_scanlines(&info, cmykRow, 1);
            CmykRowToRgb(cmykRow[0], info.output_width, info.saw_Adobe_marker, out);
        } else {
            JSAMPROW row = out;
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    // Reads on to the end marker, so a file cut short after the last row fails too.
    jpeg_finish_decompress(&info);
    return true;
}

static bool DecodeJpegSource(const JpegSource& source, uint32_t maxSide, DecodedPicture& picture,
                             std::string& error) {
    picture = DecodedPicture{};
    // Zeroed, so that destroying a half-created decoder frees nothing.
    jpeg_decompress_struct info = {};
    jpeg_progress_mgr progress = {};
    JpegErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapJpegError;
    trap.manager.emit_message = TrapJpegWarning;
    const bool decoded = DecodeJpegStream(info, trap, progress, source, maxSide, picture, error);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        picture = DecodedPicture{};
    return decoded;
}

bool DecodeJpegFile(const std::string& path, uint32_t maxSide, DecodedPicture& picture,
                    std::string& error) {
    const int fd = OpenJpegFile(path, picture, error);
    if (fd < 0)
        return false;
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        error = SystemReason(errno);
        close(fd);
        return false;
    }
    const bool decoded = DecodeJpegSource(JpegSource{file, nullptr, 0}, maxSide, picture, error);
    std::fclose(file);
    return decoded;
}

bool DecodeJpegBytes(const uint8_t* bytes, size_t size, uint32_t maxSide, DecodedPicture& picture,
                     std::string& error) {
    return DecodeJpegSource(JpegSource{nullptr, bytes, size}, maxSide, picture, error);
}
