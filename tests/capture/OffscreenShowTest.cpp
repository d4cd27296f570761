// The offscreen context hands out pictures the way files and videos store them: top row
// first, three bytes a pixel.
#include "tools/capture/Capture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

TEST(OffscreenShow, PixelsComeTopRowFirstAsRgb) {
    OffscreenShow show;
    ASSERT_EQ(show.createContext(8, 4, headless::Renderer::Software), headless::GLFailure::None);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's y runs upward: rows 2 and 3 are the top half of the picture.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 2, 8, 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    show.readPicture();

    const uint8_t* p = show.pixels();
    const int stride = 8 * 3;
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(p[x * 3 + 0], 255) << "top row, x " << x;
        EXPECT_EQ(p[x * 3 + 2], 0);
        EXPECT_EQ(p[3 * stride + x * 3 + 0], 0) << "bottom row, x " << x;
        EXPECT_EQ(p[3 * stride + x * 3 + 2], 255);
    }
}

}  // namespace
