// Textures: JPEG files into mipmapped OpenGL textures.
//
// Owns nothing beyond one load: the decoded picture and the RGBA pixels are
// released before a load returns. A picture may be prepared (decoded and
// its levels made) without GL, on any thread, and made a texture later. Relies on the JPEG decoder (desktop/JpegDecoder
// on the desktop, web/StbJpeg in the page) for decoding and the platform
// layer for the failure message; rescaling to sides that
// are powers of two and the mipmap levels are done here, for OpenGL ES 2.0
// and WebGL 1 as much as for desktop GL.
#include "gfx/Textures.h"

#include "platform/Files.h"
#include "platform/Platform.h"

#include "gfx/GL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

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

uint32_t TextureSideLimit() {
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    if (glLimit <= 0)
        return kMaxPictureSide;
    return std::min(kMaxPictureSide, static_cast<uint32_t>(glLimit));
}

PreparedPicture PreparePicture(const std::string& path, uint32_t limit) {
    PreparedPicture prepared;
    prepared.limit = limit;
    DecodedPicture picture;
    if (!DecodeJpegFile(path, limit, picture, prepared.error))
        return prepared;
    try {
        prepared.pictureWidth = picture.width;
        prepared.pictureHeight = picture.height;
        // kMaxPictureSide keeps both sides within 16 bits.
        prepared.levels =
            MipLevels(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height),
                      BottomUpRgba(picture), limit, prepared.width, prepared.height);
    } catch (const std::bad_alloc&) {
        prepared.error = "not enough memory for the picture";
        prepared.levels.clear();
    }
    return prepared;
}

bool PreparedFits(const PreparedPicture& prepared, uint32_t limit) {
    if (prepared.limit == limit)
        return true;
    // A smaller limit refuses larger pictures and shrinks larger textures.
    return !prepared.levels.empty() && prepared.pictureWidth <= limit &&
           prepared.pictureHeight <= limit && prepared.width <= limit &&
           prepared.height <= limit && limit < prepared.limit;
}

bool TextureFromPrepared(const std::string& path, const PreparedPicture& prepared,
                         uint32_t& slot) {
    if (prepared.levels.empty()) {
        // The box says which file; the terminal also gets why.
        const std::string shown = EscapeForMessage(path);
        std::fprintf(stderr, "tolvara: %s: %s\n", shown.c_str(), prepared.error.c_str());
        ShowMessageBox(kMessageCaption, std::string("Couldn't load JPG - \"") + shown + "\"");
        return false;
    }
    slot = TextureFromLevels(prepared.width, prepared.height, prepared.levels);
    return true;
}

bool ReadJpegTexture(const std::string& path, uint32_t& slot) {
    return TextureFromPrepared(path, PreparePicture(path, TextureSideLimit()), slot);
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
    if (w > 1 && h > 1) {
        // Both sides halve (every level but the last few): byte by byte along
        // each pair of rows, the loop the start-up's pictures spend their time in.
        const size_t halfRowBytes = static_cast<size_t>(halfW) * 4;
        for (uint32_t y = 0; y < halfH; ++y) {
            const uint8_t* top = in + static_cast<size_t>(y) * 2 * rowBytes;
            const uint8_t* bottom = top + rowBytes;
            uint8_t* target = out + static_cast<size_t>(y) * halfRowBytes;
            for (size_t x = 0; x < halfRowBytes; x += 4) {
                const size_t left = x * 2, right = left + 4;
                for (size_t channel = 0; channel < 4; ++channel)
                    target[x + channel] = static_cast<uint8_t>(
                        (top[left + channel] + top[right + channel] + bottom[left + channel] +
                         bottom[right + channel] + 2) /
                        4);
            }
        }
        return;
    }
    const size_t next = w > 1 ? 4 : rowBytes; // the other texel of the pair
    for (uint32_t y = 0; y < halfH; ++y)
        for (uint32_t x = 0; x < halfW; ++x) {
            const uint8_t* texel =
                in + (static_cast<size_t>(y) * 2 * rowBytes + static_cast<size_t>(x) * 2 * 4);
            uint8_t* target = out + (static_cast<size_t>(y) * halfW + x) * 4;
            for (size_t channel = 0; channel < 4; ++channel)
                target[channel] = static_cast<uint8_t>((texel[channel] + texel[next + channel]) / 2);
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

// Level 0 given, the rest halved from it, the way GLU halved them.
static std::vector<std::vector<uint8_t>> HalvedDown(std::vector<uint8_t> levelZero, uint32_t w,
                                                    uint32_t h) {
    std::vector<std::vector<uint8_t>> levels;
    levels.push_back(std::move(levelZero));
    while (w > 1 || h > 1) {
        std::vector<uint8_t> next(static_cast<size_t>(std::max(w / 2, 1u)) * std::max(h / 2, 1u) *
                                  4);
        HalvePicture(levels.back().data(), w, h, next.data());
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
        levels.push_back(std::move(next));
    }
    return levels;
}

std::vector<std::vector<uint8_t>> MipLevels(uint16_t width, uint16_t height,
                                            const uint8_t* pixels, uint32_t limit,
                                            uint32_t& sideW, uint32_t& sideH) {
    const uint32_t w = TextureSideFor(width, limit), h = TextureSideFor(height, limit);
    sideW = w;
    sideH = h;
    // Sides that are not powers of two are rescaled first: GL ES 2.0 and
    // WebGL 1 repeat only such textures, and the ground and fence repeat.
    if (w != width || h != height)
        return HalvedDown(ScalePicture(pixels, width, height, w, h), w, h);
    return HalvedDown(std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * h * 4), w, h);
}

std::vector<std::vector<uint8_t>> MipLevels(uint16_t width, uint16_t height,
                                            std::vector<uint8_t>&& pixels, uint32_t limit,
                                            uint32_t& sideW, uint32_t& sideH) {
    const uint32_t w = TextureSideFor(width, limit), h = TextureSideFor(height, limit);
    if (w != width || h != height || pixels.size() != static_cast<size_t>(w) * h * 4)
        return MipLevels(width, height, pixels.data(), limit, sideW, sideH);
    sideW = w;
    sideH = h;
    return HalvedDown(std::move(pixels), w, h); // level 0 is the picture itself
}

uint32_t TextureFromLevels(uint32_t width, uint32_t height,
                           const std::vector<std::vector<uint8_t>>& levels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // While its levels arrive the texture asks for mipmaps, so that the driver
    // makes room for the whole chain with the first level instead of growing
    // it a level at a time (Mesa sizes the storage from the filter then); the
    // filter the frame samples with is set back once the chain is complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    uint32_t w = width, h = height;
    for (size_t index = 0; index < levels.size(); ++index) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), GL_RGBA, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[index].data());
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return name;
}

uint32_t MakeTexture(uint16_t width, uint16_t height, const uint8_t* pixels) {
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    const uint32_t limit = glLimit > 0 ? static_cast<uint32_t>(glLimit) : kMaxPictureSide;
    uint32_t w = 0, h = 0;
    const std::vector<std::vector<uint8_t>> levels = MipLevels(width, height, pixels, limit, w, h);
    return TextureFromLevels(w, h, levels);
}
