// An offscreen OpenGL context (EGL on Mesa's software renderer, llvmpipe, asked for by name so a
// test's pixels are the same on a machine with a GPU) for tests that draw and read pixels back. One context per test fixture; it is current on the
// calling thread.
#pragma once

#include "app/headless/OffscreenGL.h"

#include <cstdint>
#include <vector>

class TestGLContext {
public:
    // A single-buffered RGBA context of width x height with a 16-bit depth buffer.
    TestGLContext(int width = 64, int height = 64);
    ~TestGLContext() = default;
    TestGLContext(const TestGLContext&) = delete;
    TestGLContext& operator=(const TestGLContext&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The colour buffer as RGBA bytes, bottom row first (glReadPixels order), after glFinish.
    std::vector<uint8_t> readPixels() const;
    // One pixel (x from the left, y from the bottom) as RGBA.
    void pixel(int x, int y, uint8_t rgba[4]) const;

private:
    headless::OffscreenGL gl_;
    bool ok_ = false;
    int width_, height_;
};
