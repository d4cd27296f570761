// Offscreen GL context for tests, on the headless backend's EGL context.
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <cstddef>

// ok_ is true only when the software-renderer context is created and made current at width x
// height; a failed create skips makeCurrent.
TestGLContext::TestGLContext(int width, int height) : width_(width), height_(height) {
    ok_ = gl_.create(headless::Renderer::Software) == headless::GLFailure::None && gl_.makeCurrent(width, height) == headless::GLFailure::None;
}

std::vector<uint8_t> TestGLContext::readPixels() const {
    // Four bytes a pixel, with the width widened to size_t before the product.
    std::vector<uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
    gl_.readPixels(out.data());
    return out;
}

void TestGLContext::pixel(int x, int y, uint8_t rgba[4]) const {
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
