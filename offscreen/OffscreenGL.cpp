// OffscreenGL: the off-screen context on OSMesa.
#include "offscreen/OffscreenGL.h"

#include "game/GameRuntime.h"
#include "gfx/DrawingLayer.h"
#include "gfx/Frame.h"
#include "gfx/Materials.h"
#include "gfx/WorldLists.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <GL/osmesa.h>

#include <cstring>
#include <stdexcept>

struct OffscreenGL::Impl {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> buffer; // what OSMesa draws into
    std::vector<uint8_t> rgba;   // a 16-bit buffer widened to RGBA, for the callers
};

// A 5- or 6-bit channel widened to 8 bits the way a display shows it: the
// top bits repeated in the low ones, so that full scale stays 255.
static uint8_t Widen(unsigned value, int bits) {
    return static_cast<uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

OffscreenGL::OffscreenGL(int width, int height, int colourBits)
    : impl_(std::make_unique<Impl>()), width_(width), height_(height), colourBits_(colourBits) {
    if (colourBits != 16 && colourBits != 32)
        throw std::runtime_error("off-screen colour depth must be 16 or 32 bits");
    const bool deep = colourBits == 32;
    impl_->context = OSMesaCreateContextExt(deep ? OSMESA_RGBA : OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (impl_->context == nullptr)
        throw std::runtime_error("OSMesaCreateContextExt failed");
    impl_->buffer.assign(static_cast<size_t>(width) * height * (deep ? 4 : 2), 0);
    if (!OSMesaMakeCurrent(impl_->context, impl_->buffer.data(),
                           deep ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_5_6_5, width, height)) {
        OSMesaDestroyContext(impl_->context);
        throw std::runtime_error("OSMesaMakeCurrent failed");
    }
    // Row 0 of the buffer is the top of the frame, as on screen.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    SetupDrawingState();
}

OffscreenGL::~OffscreenGL() {
    FreeWorldLists();
    StopDrawingLayer();
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(impl_->context);
}

Rgba OffscreenGL::PixelFromTop(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel probe outside the frame");
    const uint8_t* p = &Frame()[(static_cast<size_t>(y) * width_ + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

const std::vector<uint8_t>& OffscreenGL::Frame() const {
    glFinish();
    if (colourBits_ == 32)
        return impl_->buffer;
    const size_t pixels = static_cast<size_t>(width_) * height_;
    impl_->rgba.resize(pixels * 4);
    const uint8_t* in = impl_->buffer.data();
    for (size_t n = 0; n < pixels; ++n) {
        uint16_t packed = 0; // a native 16-bit word, as GL_UNSIGNED_SHORT_5_6_5 stores it
        std::memcpy(&packed, in + 2 * n, sizeof packed);
        uint8_t* out = &impl_->rgba[n * 4];
        out[0] = Widen(packed >> 11, 5);
        out[1] = Widen((packed >> 5) & 0x3F, 6);
        out[2] = Widen(packed & 0x1F, 5);
        out[3] = 255;
    }
    return impl_->rgba;
}

void LoadSceneWithLevels(const std::string& levelFolder) {
    SetupDrawingState();
    LoadStartupTextures();
    ReadLevelOne(levelFolder + "/Level.dat");
    ReadLevelTwo(levelFolder + "/Level2.dat");
    BuildWorldLists();
    PlaceViewer(kStartColumn, kStartRow);
}
