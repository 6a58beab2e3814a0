// Textures: JPEG files into mipmapped OpenGL textures.
//
// Owns nothing beyond one load: the decoded picture and the RGBA pixels are
// released before a load returns. Relies on the JPEG decoder (desktop/JpegDecoder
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
