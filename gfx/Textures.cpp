// Textures: JPEG files into mipmapped OpenGL textures.
//
// Owns nothing beyond one load: the decoder state, the RGB rows and the RGBA
// pixels are released before a load returns. Relies on libjpeg for decoding
// and the platform layer for the failure message; rescaling to sides that
// are powers of two and the mipmap levels are done here, for OpenGL ES 2.0
// and WebGL 1 as much as for desktop GL.
#include "gfx/Textures.h"

#include "platform/Files.h"
#include "platform/Platform.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

static const char* const kJpegEnding = ".jpg";
static const char* const kMessageCaption = "BMP Unit";
static constexpr uint8_t kOpaque = 255;

// ---- Loading ---------------------------------------------------------------

bool TextureFromFile(const std::string& path, uint32_t& slot) {
    const size_t endingLength = std::strlen(kJpegEnding);
    if (path.size() >= endingLength &&
        path.compare(path.size() - endingLength, endingLength, kJpegEnding) == 0)
        return ReadJpegTexture(path, slot);
    return false;
}

// The longest side the current GL context takes, within kMaxPictureSide.
static uint32_t TextureSideLimit() {
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    if (glLimit <= 0)
        return kMaxPictureSide;
    return std::min(kMaxPictureSide, static_cast<uint32_t>(glLimit));
}

bool ReadJpegTexture(const std::string& path, uint32_t& slot) {
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    bool decoded = false;
    std::string error;
    {
        DecodedPicture picture;
        decoded = DecodeJpegFile(path, TextureSideLimit(), picture, error);
        if (decoded) {
            try {
                pixels = BottomUpRgba(picture);
                width = picture.width;
                height = picture.height;
            } catch (const std::bad_alloc&) {
                error = "not enough memory for the picture";
                decoded = false;
            }
        }
    }
    if (!decoded) {
        // The box says which file; the terminal also gets why.
        const std::string shown = EscapeForMessage(path);
        std::fprintf(stderr, "tolvara: %s: %s\n", shown.c_str(), error.c_str());
        ShowMessageBox(kMessageCaption, std::string("Couldn't load JPG - \"") + shown + "\"");
        return false;
    }
    // kMaxPictureSide keeps both sides within 16 bits.
    slot = MakeTexture(static_cast<uint16_t>(width), static_cast<uint16_t>(height), pixels.data());
    return true;
}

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

// The size the header declares, refused when its pixels would not fit the
// budget; nothing has been allocated for the picture yet.
static bool PictureSizeAllowed(const jpeg_decompress_struct& info, uint32_t maxSide,
                               std::string& error) {
    const uint64_t width = info.image_width, height = info.image_height;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > maxSide || height > maxSide) {
        error = "picture too large: " + size + ", at most " + std::to_string(maxSide) + " a side";
        return false;
    }
    if (width * height * 4 > kMaxPictureBytes) {
        error = "picture too large: " + size + " would take " +
                std::to_string(width * height * 4 >> 20) + " MB, at most " +
                std::to_string(kMaxPictureBytes >> 20) + " MB";
        return false;
    }
    return true;
}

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
    if (!PictureSizeAllowed(info, maxSide, error))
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
    picture = DecodedPicture{};
    // Only a regular file: a FIFO or a device named like a picture is refused at once.
    const int fd = OpenRegularFileWithReason(path, error);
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

// ---- Pixels and texture objects --------------------------------------------

std::vector<uint8_t> BottomUpRgba(const DecodedPicture& picture) {
    const size_t width = picture.width, height = picture.height;
    std::vector<uint8_t> pixels(width * height * 4);
    for (size_t r = 0; r < height; ++r) {
        // Texture row 0 is the bottom of the picture.
        const uint8_t* in = &picture.rgb[(height - 1 - r) * width * 3];
        uint8_t* out = &pixels[r * width * 4];
        for (size_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = kOpaque;
        }
    }
    return pixels;
}

// The next smaller mipmap level of a w x h RGBA picture: each texel the
// rounded mean of the 2 x 2 texels under it or, once a side is 1, the mean of
// the 2 x 1 rounded down: the box filter of gluBuild2DMipmaps to the last bit.
static void HalvePicture(const uint8_t* in, uint32_t w, uint32_t h, uint8_t* out) {
    const uint32_t halfW = std::max(w / 2, 1u), halfH = std::max(h / 2, 1u);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    const size_t across = w > 1 ? 4 : 0;      // the neighbour to the right, if any
    const size_t down = h > 1 ? rowBytes : 0; // the neighbour below, if any
    const bool square = across != 0 && down != 0;
    for (uint32_t y = 0; y < halfH; ++y)
        for (uint32_t x = 0; x < halfW; ++x) {
            const uint8_t* texel =
                in + (static_cast<size_t>(y) * 2 * rowBytes + static_cast<size_t>(x) * 2 * 4);
            uint8_t* target = out + (static_cast<size_t>(y) * halfW + x) * 4;
            for (int channel = 0; channel < 4; ++channel) {
                const uint8_t* t = texel + channel;
                if (square)
                    target[channel] = static_cast<uint8_t>(
                        (t[0] + t[across] + t[down] + t[down + across] + 2) / 4);
                else
                    target[channel] = static_cast<uint8_t>((t[0] + t[across + down]) / 2);
            }
        }
}

// The side a texture gets for a picture side: the nearest power of two, as
// GLU chose it (down, except that three times a power of two goes up), and
// no more than the GL allows.
uint32_t TextureSideFor(uint32_t side, uint32_t limit) {
    uint32_t power = 1;
    for (uint32_t value = side; value > 1; value >>= 1) {
        if (value == 3) {
            power *= 4;
            break;
        }
        power *= 2;
    }
    while (power > limit && power > 1)
        power /= 2;
    return power;
}

std::vector<uint8_t> ScalePicture(const uint8_t* in, uint32_t w, uint32_t h, uint32_t newW,
                                  uint32_t newH) {
    std::vector<uint8_t> out(static_cast<size_t>(newW) * newH * 4);
    const double stepX = static_cast<double>(w) / newW, stepY = static_cast<double>(h) / newH;
    // How much of source texel n the span [from, to) covers.
    auto overlap = [](double from, double to, uint32_t n) {
        return std::max(0.0, std::min(to, n + 1.0) - std::max(from, static_cast<double>(n)));
    };
    for (uint32_t y = 0; y < newH; ++y) {
        const double top = y * stepY, bottom = top + stepY;
        const uint32_t firstRow = static_cast<uint32_t>(top);
        const uint32_t lastRow = std::min(h - 1, static_cast<uint32_t>(std::ceil(bottom)) - 1);
        for (uint32_t x = 0; x < newW; ++x) {
            const double left = x * stepX, right = left + stepX;
            const uint32_t firstColumn = static_cast<uint32_t>(left);
            const uint32_t lastColumn =
                std::min(w - 1, static_cast<uint32_t>(std::ceil(right)) - 1);
            double sum[4] = {}, area = 0.0;
            for (uint32_t row = firstRow; row <= lastRow; ++row) {
                const double down = overlap(top, bottom, row);
                for (uint32_t column = firstColumn; column <= lastColumn; ++column) {
                    const double weight = down * overlap(left, right, column);
                    const uint8_t* texel = in + (static_cast<size_t>(row) * w + column) * 4;
                    for (int channel = 0; channel < 4; ++channel)
                        sum[channel] += weight * texel[channel];
                    area += weight;
                }
            }
            uint8_t* target = &out[(static_cast<size_t>(y) * newW + x) * 4];
            for (int channel = 0; channel < 4; ++channel)
                target[channel] = static_cast<uint8_t>(sum[channel] / area); // down, as GLU
        }
    }
    return out;
}

uint32_t MakeTexture(uint16_t width, uint16_t height, const uint8_t* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    const uint32_t limit = glLimit > 0 ? static_cast<uint32_t>(glLimit) : kMaxPictureSide;
    uint32_t w = TextureSideFor(width, limit), h = TextureSideFor(height, limit);
    // Sides that are not powers of two are rescaled first: GL ES 2.0 and
    // WebGL 1 repeat only such textures, and the ground and fence repeat.
    std::vector<uint8_t> scaled;
    if (w != width || h != height) {
        scaled = ScalePicture(pixels, width, height, w, h);
        pixels = scaled.data();
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // While its levels arrive the texture asks for mipmaps, so that the driver
    // makes room for the whole chain with the first level instead of growing
    // it a level at a time (Mesa sizes the storage from the filter then); the
    // filter the frame samples with is set back once the chain is complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The levels halved here, the way GLU halved them.
    std::vector<uint8_t> level(static_cast<size_t>(std::max(w / 2, 1u)) * std::max(h / 2, 1u) * 4);
    std::vector<uint8_t> next(level.size());
    const uint8_t* source = pixels;
    for (GLint index = 1; w > 1 || h > 1; ++index) {
        HalvePicture(source, w, h, level.data());
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        level.swap(next);
        source = next.data();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return name;
}
