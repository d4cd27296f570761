// The picture overlays on real offscreen GL: what each leaves in the frame, the orientation of
// the picture, culling, the jitter's random draws, the mask pass, the texture scroll, the
// wobble layers' windows, and the matrices and blend function each leaves behind.
#include "base/Globals.h"
#include "demo/Overlays.h"
#include "demo/ShowState.h"
#include "tests/demo/DrawTestSupport.h"

#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr GLuint picture = 101;
constexpr GLuint mask = 1144;
constexpr int size = 64;

// The picture: four flat quarters. Row 0 is the top of the picture.
const Rgb topLeft{200, 0, 0}, topRight{0, 200, 0}, bottomLeft{0, 0, 200}, bottomRight{200, 200, 200};

const Quad fullScreen{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};

class OverlaysTest : public ::testing::Test {
protected:
    TestGLContext gl{size, size};

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        setShowState();
        // The 3D projection the overlays must leave in place.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1.0, 1.0, 3500.0);
        glMatrixMode(GL_MODELVIEW);
        uploadPicture(picture, 2, {{topLeft, topRight}, {bottomLeft, bottomRight}});
        showState.randState = 1;
        showState.effectClock = -1.0f;
    }

    void TearDown() override { glFinish(); }  // the drawing finishes before its context goes away

    void clearTo(const Rgb& colour) {
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The four quarters of the frame: top left, top right, bottom left, bottom right.
    std::array<Rgb, 4> quarters() const {
        return {pixelAt(gl, 16, 48), pixelAt(gl, 48, 48), pixelAt(gl, 16, 16), pixelAt(gl, 48, 16)};
    }

    void expectQuarters(const std::array<Rgb, 4>& expected) const {
        const auto actual = quarters();
        const char* names[4] = {"top left", "top right", "bottom left", "bottom right"};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(nearColour(actual[i], expected[i])) << names[i];
    }
};

TEST_F(OverlaysTest, FullScreenPictureQuadAddsPointSevenOfThePictureUpright) {
    drawPictureQuad(picture, 1.0f, fullScreen, false);
    expectQuarters({scaled(topLeft, 0.7), scaled(topRight, 0.7), scaled(bottomLeft, 0.7),
                    scaled(bottomRight, 0.7)});
    EXPECT_EQ(showState.randState, 1u);  // no jitter, no random draw

    // Alpha weights the addition: a second pass at 0.5 adds half as much again.
    drawPictureQuad(picture, 0.5f, fullScreen, false);
    EXPECT_TRUE(nearColour(pixelAt(gl, 16, 48), scaled(topLeft, 1.05)));
}

TEST_F(OverlaysTest, CounterClockwiseQuadIsCulled) {
    const Quad counterClockwise{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    drawPictureQuad(picture, 1.0f, counterClockwise, false);
    expectQuarters({Rgb{0, 0, 0}, Rgb{0, 0, 0}, Rgb{0, 0, 0}, Rgb{0, 0, 0}});
}

// The lit extent of the frame: the first column and row (from the left and the bottom) that
// hold no picture.
std::pair<int, int> litExtent(const TestGLContext& gl) {
    int right = 0, top = 0;
    while (right < gl.width() && pixelAt(gl, right, 0)[0] > 0) ++right;
    while (top < gl.height() && pixelAt(gl, 0, top)[0] > 0) ++top;
    return {right, top};
}

TEST_F(OverlaysTest, JitterStretchesFromTheBottomLeftByThreeDrawsInOrder) {
    // A quad over the bottom-left half of the frame in each direction, all of the top-left red.
    uploadPicture(picture, 1, {{{250, 0, 0}}});
    const Quad lowerLeft{{{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}}};

    // Pick a start of the random sequence where the second and third draws differ widely, so
    // that taking them in the wrong order shows.
    uint32_t start = 1;
    double u2 = 0, u3 = 0;
    for (;; ++start) {
        showState.randState = start;
        vesperine::rand();
        u2 = vesperine::rand() / 32767.0;
        u3 = vesperine::rand() / 32767.0;
        if (u2 > 0.8 && u3 < 0.2) break;
    }
    showState.randState = start;
    vesperine::rand();
    vesperine::rand();
    vesperine::rand();
    const uint32_t afterThreeDraws = showState.randState;

    showState.randState = start;
    drawPictureQuad(picture, 1.0f, lowerLeft, true);
    EXPECT_EQ(showState.randState, afterThreeDraws);

    // Width grows by up to 5 % (third draw), height by up to 10 % (second draw).
    const auto [right, top] = litExtent(gl);
    EXPECT_NEAR(right, size / 2 * (1 + 0.05 * u3), 1.0);
    EXPECT_NEAR(top, size / 2 * (1 + 0.1 * u2), 1.0);
}

TEST_F(OverlaysTest, MaskedPictureMultipliesTheFrameByTheMaskThenAddsThePicture) {
    const Rgb frame{100, 150, 200};
    const struct {
        Rgb maskColour;
        float alpha;
    } cases[] = {{{0, 0, 0}, 1.0f}, {{0, 0, 0}, 0.1f}, {{255, 255, 255}, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.maskColour[0] << " alpha " << c.alpha);
        uploadPicture(mask, 1, {{c.maskColour}});
        clearTo(frame);
        drawMaskedPicture(picture, mask, c.alpha, fullScreen, 0.0f, "x");
        // frame x 0.9 x mask + 0.7 x picture; the alpha plays no part.
        const double kept = 0.9 * c.maskColour[0] / 255.0;
        const auto expected = [&](const Rgb& p) {
            Rgb sum;
            for (int i = 0; i < 3; ++i) sum[i] = std::min(255, scaled(frame, kept)[i] + scaled(p, 0.7)[i]);
            return sum;
        };
        expectQuarters({expected(topLeft), expected(topRight), expected(bottomLeft),
                        expected(bottomRight)});
    }
}

using ScrolledDraw = std::function<void(float offset, ScrollAxis axis)>;

TEST_F(OverlaysTest, ScrollMovesTheTextureAlongItsAxisAndWholeNumbersChangeNothing) {
    uploadPicture(mask, 1, {{{0, 0, 0}}});
    const struct {
        const char* name;
        ScrolledDraw draw;
        double grey;
    } draws[] = {
        {"dim", [](float o, ScrollAxis a) { drawScrolledPictureDim(picture, 1.0f, fullScreen, o, a); }, 0.3},
        {"bright", [](float o, ScrollAxis a) { drawScrolledPictureBright(picture, 1.0f, fullScreen, o, a); }, 0.8},
        {"masked", [](float o, ScrollAxis a) { drawMaskedPicture(picture, mask, 1.0f, fullScreen, o, a); }, 0.7},
    };
    const std::array<Rgb, 4> upright{topLeft, topRight, bottomLeft, bottomRight};
    const std::array<Rgb, 4> halfAcross{topRight, topLeft, bottomRight, bottomLeft};
    const std::array<Rgb, 4> halfDown{bottomLeft, bottomRight, topLeft, topRight};
    const struct {
        float offset;
        ScrollAxis axis;
        const std::array<Rgb, 4>& shows;
    } scrolls[] = {
        {0.0f, nullptr, upright},   {0.5f, nullptr, upright}, {0.5f, "x", halfAcross},
        {0.5f, "y", halfDown},      {0.5f, "z", upright},     {1.0f, "x", upright},
        {-2.0f, "x", upright},      {3.0f, "y", upright},
    };
    for (const auto& d : draws) {
        for (const auto& s : scrolls) {
            SCOPED_TRACE(testing::Message() << d.name << " " << s.offset << " along "
                                            << (s.axis ? s.axis : "none"));
            clearTo({0, 0, 0});
            d.draw(s.offset, s.axis);
            expectQuarters({scaled(s.shows[0], d.grey), scaled(s.shows[1], d.grey),
                            scaled(s.shows[2], d.grey), scaled(s.shows[3], d.grey)});
        }
    }
}

TEST_F(OverlaysTest, ScrollAddsTheOffsetToTheTextureCoordinate) {
    // A quarter along "x" moves s = 0.3 (screen x 0.3) to 0.55, the right half of the picture;
    // along "y" it moves t = 0.3 (screen y 0.7) to 0.55, the bottom half.
    const struct {
        ScrollAxis axis;
        int x, y;
        const Rgb& shows;
    } cases[] = {{"x", 19, 56, topRight}, {"y", 8, 44, bottomLeft}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        clearTo({0, 0, 0});
        drawScrolledPictureBright(picture, 1.0f, fullScreen, 0.25f, c.axis);
        EXPECT_TRUE(nearColour(pixelAt(gl, c.x, c.y), scaled(c.shows, 0.8)));
    }
}

// What the three wobble layers leave over black at a pixel centre (x, y) for window size e and
// corner (f, g), sampling the four-quarter picture without filtering; false when a layer's
// texture coordinate lies too close to a texel edge to call.
bool expectedWobblePixel(double x, double y, double e, double f, double g, double alpha, Rgb& out) {
    const Rgb texels[2][2] = {{topLeft, topRight}, {bottomLeft, bottomRight}};
    double sum[3] = {0, 0, 0};
    for (int k = 1; k <= 3; ++k) {
        // Corners: (0, 1) at (f, g), (1, 1) at (e + f - k, g), (0, 0) at (f, e + g - k).
        const double s = f + (e - k) * x, t = g + (e - k) * (1 - y);
        const double ws = (s - std::floor(s)) * 2, wt = (t - std::floor(t)) * 2;
        const auto nearEdge = [](double w) {
            const double d = w - std::floor(w);
            return d < 0.03 || d > 0.97;
        };
        if (nearEdge(ws) || nearEdge(wt)) return false;
        const Rgb& texel = texels[static_cast<int>(wt)][static_cast<int>(ws)];
        for (int i = 0; i < 3; ++i) sum[i] += 0.75 * alpha * texel[i];
    }
    for (int i = 0; i < 3; ++i) out[i] = std::min(255, static_cast<int>(sum[i] + 0.5));
    return true;
}

TEST_F(OverlaysTest, WobbleLayersShowWindowsDrivenByTheEffectClock) {
    // At clock 0: e = 0.8, f = 0.1, g = 0, so every window (0.8 - k wide) is mirrored.
    const double c = 2.5;
    const double e = 0.8 + 1.2 * std::sin(c * 5 / 6);
    const struct {
        float clock;
        double e, f, g;
    } cases[] = {
        {0.0f, 0.8, 0.1, 0.0},
        {2.5f, e, 0.5 * (1 - e) * std::cos(c * 10 / 27), 0.5 * (1 - e) * std::sin(c * 10 / 17)},
    };
    const double alpha = 0.4;
    for (const auto& w : cases) {
        SCOPED_TRACE(w.clock);
        showState.effectClock = w.clock;
        clearTo({0, 0, 0});
        drawWobbleLayers(picture, static_cast<float>(alpha));
        const auto pixels = gl.readPixels();
        int compared = 0, wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                Rgb want;
                if (!expectedWobblePixel((x + 0.5) / size, (y + 0.5) / size, w.e, w.f, w.g, alpha, want))
                    continue;
                const uint8_t* p = &pixels[(y * size + x) * 4];
                ++compared;
                if (!nearColour({p[0], p[1], p[2]}, want, 3)) ++wrong;
            }
        EXPECT_GT(compared, size * size / 4);
        EXPECT_EQ(wrong, 0) << "of " << compared << " pixels";
    }
}

TEST_F(OverlaysTest, EveryOverlayLeavesMatricesAndStackDepthsAsTheyWere) {
    const Quad half{{{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}}};
    const struct {
        const char* name;
        std::function<void()> draw;
    } overlays[] = {
        {"drawPictureQuad", [&] { drawPictureQuad(picture, 0.5f, half, false); }},
        {"drawPictureQuad with jitter", [&] { drawPictureQuad(picture, 0.5f, half, true); }},
        {"drawMaskedPicture", [&] { drawMaskedPicture(picture, mask, 0.5f, half, 0.25f, "x"); }},
        {"drawScrolledPictureDim", [&] { drawScrolledPictureDim(picture, 0.5f, half, 0.25f, "y"); }},
        {"drawScrolledPictureBright", [&] { drawScrolledPictureBright(picture, 0.5f, half, 0.25f, nullptr); }},
        {"drawWobbleLayers", [&] { drawWobbleLayers(picture, 0.5f); }},
    };
    // The caller's matrices, each one level deep in its stack.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2.0f, 3.0f, 1.0f);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -0.5f);
    glPushMatrix();
    const GLenum matrices[3] = {GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX, GL_MODELVIEW_MATRIX};
    const GLenum depths[3] = {GL_PROJECTION_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH,
                              GL_MODELVIEW_STACK_DEPTH};

    for (const auto& o : overlays) {
        SCOPED_TRACE(o.name);
        std::array<float, 16> before[3];
        GLint depthBefore[3];
        for (int i = 0; i < 3; ++i) {
            before[i] = currentMatrix(matrices[i]);
            depthBefore[i] = integerState(depths[i]);
        }
        o.draw();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(currentMatrix(matrices[i]), before[i]) << i;
            EXPECT_EQ(integerState(depths[i]), depthBefore[i]) << i;
        }
        EXPECT_EQ(integerState(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(OverlaysTest, MaskedPictureRestoresTheAdditiveBlendFunction) {
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    drawMaskedPicture(picture, mask, 0.5f, fullScreen, 0.0f, nullptr);
    EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE);
}

// Every overlay switches texturing on and leaves its picture bound; all but the wobble layers
// turn the depth test off.
TEST_F(OverlaysTest, OverlaysTextureWithThePictureAndOnlyWobbleLayersKeepTheDepthTest) {
    const struct {
        const char* name;
        std::function<void()> draw;
        bool depthTestAfter;
    } overlays[] = {
        {"drawWobbleLayers", [] { drawWobbleLayers(picture, 0.5f); }, true},
        {"drawPictureQuad", [] { drawPictureQuad(picture, 0.5f, fullScreen, false); }, false},
        {"drawMaskedPicture", [] { drawMaskedPicture(picture, mask, 0.5f, fullScreen, 0, nullptr); }, false},
        {"drawScrolledPictureDim", [] { drawScrolledPictureDim(picture, 0.5f, fullScreen, 0, nullptr); }, false},
        {"drawScrolledPictureBright", [] { drawScrolledPictureBright(picture, 0.5f, fullScreen, 0, nullptr); }, false},
    };
    for (const auto& o : overlays) {
        SCOPED_TRACE(o.name);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        o.draw();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), o.depthTestAfter ? GL_TRUE : GL_FALSE);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(picture));
    }
    glDisable(GL_DEPTH_TEST);
}

}  // namespace
