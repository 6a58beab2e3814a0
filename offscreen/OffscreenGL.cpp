// OffscreenGL: the off-screen context on OSMesa.
#include "offscreen/OffscreenGL.h"

#include "game/GameRuntime.h"
#include "gfx/Materials.h"
#include "gfx/WorldLists.h"
#include "world/Grid.h"
#include "world/Levels.h"
#include "world/Viewer.h"

#include <GL/osmesa.h>

#include <stdexcept>

struct OffscreenGL::Impl {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> buffer;
};

OffscreenGL::OffscreenGL(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(width), height_(height) {
    impl_->context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (impl_->context == nullptr)
        throw std::runtime_error("OSMesaCreateContextExt failed");
    impl_->buffer.assign(static_cast<size_t>(width) * height * 4, 0);
    if (!OSMesaMakeCurrent(impl_->context, impl_->buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
        OSMesaDestroyContext(impl_->context);
        throw std::runtime_error("OSMesaMakeCurrent failed");
    }
    // Row 0 of the buffer is the top of the frame, as on screen.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    SetupDrawingState();
}

OffscreenGL::~OffscreenGL() {
    FreeWorldLists();
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(impl_->context);
}

Rgba OffscreenGL::PixelFromTop(int x, int y) const {
    glFinish();
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel probe outside the frame");
    const uint8_t* p = &impl_->buffer[(static_cast<size_t>(y) * width_ + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

const std::vector<uint8_t>& OffscreenGL::Frame() const {
    glFinish();
    return impl_->buffer;
}

void LoadSceneWithLevels(const std::string& levelFolder) {
    SetupDrawingState();
    LoadStartupTextures();
    ReadLevelOne(levelFolder + "/Level.dat");
    ReadLevelTwo(levelFolder + "/Level2.dat");
    BuildWorldLists();
    PlaceViewer(kStartColumn, kStartRow);
}
