// Offscreen GL context for tests, on OSMesa.
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstddef>

TestGLContext::TestGLContext(int width, int height) : width_(width), height_(height) {
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!ctx) return;
    buffer_.assign(static_cast<std::size_t>(width) * height * 4, 0);
    if (!OSMesaMakeCurrent(ctx, buffer_.data(), GL_UNSIGNED_BYTE, width, height)) {
        OSMesaDestroyContext(ctx);
        return;
    }
    OSMesaPixelStore(OSMESA_Y_UP, 1);
    context_ = ctx;
}

TestGLContext::~TestGLContext() {
    if (!context_) return;
    // Mesa must finish queued drawing before its context goes away.
    glFinish();
    OSMesaDestroyContext(static_cast<OSMesaContext>(context_));
}

std::vector<uint8_t> TestGLContext::readPixels() const {
    std::vector<uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

void TestGLContext::pixel(int x, int y, uint8_t rgba[4]) const {
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
