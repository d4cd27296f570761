// Shared pieces of the drawing tests: the standing GL state the show draws under, small
// pictures uploaded under a chosen texture number, and pixel comparisons.
#pragma once

#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

using Rgb = std::array<int, 3>;

// The state the shell and the demo start-up leave for every frame: back faces culled with
// clockwise fronts, additive blending weighted by source alpha, a black frame.
inline void setShowState() {
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Uploads `rows` (row 0 first, which is texture coordinate t = 0, the picture's top) as an RGB
// picture of `width` pixels per row, repeating in both directions and sampled without
// filtering so that every texel shows as a flat area.
inline void uploadPicture(GLuint number, int width, const std::vector<std::vector<Rgb>>& rows) {
    std::vector<uint8_t> bytes;
    for (const auto& row : rows)
        for (const Rgb& p : row)
            for (int c : p) bytes.push_back(static_cast<uint8_t>(c));
    glBindTexture(GL_TEXTURE_2D, number);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, static_cast<GLsizei>(rows.size()), 0, GL_RGB,
                 GL_UNSIGNED_BYTE, bytes.data());
}

inline Rgb pixelAt(const TestGLContext& gl, int x, int y) {
    uint8_t rgba[4];
    gl.pixel(x, y, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// Each channel of `actual` within `tolerance` of `expected` (rasteriser rounding).
inline ::testing::AssertionResult nearColour(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << "), want ("
                   << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

inline Rgb scaled(const Rgb& p, double k) {
    return {static_cast<int>(p[0] * k + 0.5), static_cast<int>(p[1] * k + 0.5),
            static_cast<int>(p[2] * k + 0.5)};
}

inline std::array<float, 16> currentMatrix(GLenum which) {
    std::array<float, 16> m;
    glGetFloatv(which, m.data());
    return m;
}

inline GLint integerState(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}
