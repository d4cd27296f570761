// The headless backend's offscreen GL: its framebuffer starts and reads back as a window's
// does, and it rasterises as Mesa rasterises a window, so the capture and the tests see the
// pixels the demo shows.
#include "app/headless/OffscreenGL.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace {

using headless::GLFailure;
using headless::OffscreenGL;

std::vector<uint8_t> readBack(const OffscreenGL& gl) {
    std::vector<uint8_t> rgba(static_cast<size_t>(gl.width()) * static_cast<size_t>(gl.height()) * 4, 0xAB);
    gl.readPixels(rgba.data());
    return rgba;
}

TEST(OffscreenGL, StartsAsAWindowAndReadsBackBottomRowFirst) {
    OffscreenGL gl;
    ASSERT_EQ(gl.create(headless::Renderer::Software), GLFailure::None);
    EXPECT_TRUE(gl.software());
    ASSERT_EQ(gl.makeCurrent(6, 4), GLFailure::None);
    EXPECT_FALSE(gl.rendererName().empty());

    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    for (const GLint* box : {viewport, scissor}) {
        EXPECT_EQ(box[0], 0);
        EXPECT_EQ(box[1], 0);
        EXPECT_EQ(box[2], 6);
        EXPECT_EQ(box[3], 4);
    }
    for (uint8_t byte : readBack(gl)) ASSERT_EQ(byte, 0);  // black, alpha 0
    GLfloat depth = 0.0f;
    glReadPixels(2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 16);

    // The lowest row of the window red: the first row read back.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 6, 1);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint8_t> rgba = readBack(gl);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(rgba[static_cast<size_t>(y * 6 + x) * 4], y == 0 ? 255 : 0) << x << "," << y;

    // A new size: fresh buffers of that size; the viewport stays the program's to set.
    glViewport(1, 1, 2, 2);
    ASSERT_EQ(gl.makeCurrent(3, 5), GLFailure::None);
    EXPECT_EQ(gl.width(), 3);
    EXPECT_EQ(gl.height(), 5);
    for (uint8_t byte : readBack(gl)) ASSERT_EQ(byte, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2);
    glFinish();
}

// The scenes draw a surface twice, the second pass testing for equal depth over other
// triangles of the same plane. Which pixels meet depends on which way up the rasteriser walks
// the framebuffer: Mesa walks a window's from the top, and walking this one from the bottom
// loses 5 of these 815 pixels (and speckles the show's lit meshes).
TEST(OffscreenGL, CoplanarPassesMeetAsInAWindow) {
    OffscreenGL gl;
    ASSERT_EQ(gl.create(headless::Renderer::Software), GLFailure::None);
    ASSERT_EQ(gl.makeCurrent(64, 64), GLFailure::None);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // Four corners on the plane z = -3.5 + x + y, split along one diagonal, then the other.
    const GLfloat a[] = {-1.3f, -1.1f, -5.9f}, b[] = {1.2f, -0.9f, -3.2f}, c[] = {1.1f, 1.3f, -1.1f},
                  d[] = {-1.2f, 1.0f, -3.7f};
    glDepthFunc(GL_LESS);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    for (const GLfloat* v : {a, b, c, a, c, d}) glVertex3fv(v);
    glEnd();
    glDepthFunc(GL_EQUAL);
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    for (const GLfloat* v : {a, b, d, b, c, d}) glVertex3fv(v);
    glEnd();

    int red = 0, green = 0;
    const std::vector<uint8_t> rgba = readBack(gl);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        red += rgba[i] != 0;
        green += rgba[i + 1] != 0;
    }
    EXPECT_EQ(green, 815);
    EXPECT_EQ(red, 0);
    glFinish();
}

}  // namespace
