// Frames of every segment drawn from the generated data through the demo's own start-up and
// timeline. Every layer is added to the frame, so the pictures and scenes must be dark enough
// that the sum glows: a segment may neither burn out to white nor stay nearly black.
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const int kWidth = 160, kHeight = 120;

class ShowFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gl = new TestGLContext(kWidth, kHeight);
        ASSERT_TRUE(gl->ok());
        launchSettings.width = kWidth;
        launchSettings.height = kHeight;
        ScopedWorkingDirectory cwd(VESPERINE_DATA_DIR);
        started = startDemo();
        // What the main loop sets before its first frame.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, double(kWidth) / kHeight, 1.0, 3500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    static TestGLContext* gl;
    static int started;
};

TestGLContext* ShowFrames::gl = nullptr;
int ShowFrames::started = 0;

struct Exposure {
    double mean = 0;       // mean of the three channels, 0..255
    double saturated = 0;  // share of pixels with a channel at or near full scale
    double white = 0;      // share of pixels with all three channels near full scale
};

Exposure measure(const std::vector<uint8_t>& rgba) {
    Exposure e;
    size_t pixels = rgba.size() / 4, saturated = 0, white = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &rgba[i * 4];
        e.mean += (p[0] + p[1] + p[2]) / 3.0;
        saturated += std::max({p[0], p[1], p[2]}) >= 250;
        white += std::min({p[0], p[1], p[2]}) >= 235;
    }
    e.mean /= double(pixels);
    e.saturated = double(saturated) / double(pixels);
    e.white = double(white) / double(pixels);
    return e;
}

// A few frames inside each segment, with the state the show has there at about 60 frames per
// second: the whitey flash has faded, pulse is far above 1 after cue 1, and the picture
// effects' clock has advanced 0.01 per frame.
TEST_F(ShowFrames, EverySegmentGlowsWithoutBurningOut) {
    ASSERT_EQ(started, 1);
    const struct {
        int segment;
        float t;
    } moments[] = {{1, 8}, {2, 28}, {3, 45}, {4, 70}, {5, 93}, {6, 105},
                   {7, 130}, {8, 180}, {9, 200}, {10, 206.3f}, {11, 225}};
    for (const auto& m : moments) {
        SCOPED_TRACE(::testing::Message() << "segment " << m.segment << " at " << m.t << " s");
        showState = ShowState();
        showState.timelineState = m.segment;
        showState.frameCounterA = showState.frameCounterB = showState.frameCounterC = 300;
        showState.flashLevel = 0;
        showState.pulse = m.segment == 1 ? 0.0f : 15.0f;
        showState.effectClock = -1.0f + 0.6f * m.t;
        showState.randState = uint32_t(m.segment);
        showState.demoTime = m.t;
        Exposure sum;
        const int frames = 4;
        for (int f = 0; f < frames; ++f) {
            drawTimelineFrame();
            Exposure e = measure(gl->readPixels());
            sum.mean += e.mean / frames;
            sum.saturated += e.saturated / frames;
            sum.white += e.white / frames;
        }
        EXPECT_EQ(showState.timelineState, m.segment);
        EXPECT_GT(sum.mean, 40.0) << "nearly empty";
        EXPECT_LT(sum.mean, 140.0) << "washed out";
        // Strong colours may clip in one channel here and there; white areas are glare.
        EXPECT_LT(sum.saturated, 0.2) << "burnt out";
        EXPECT_LT(sum.white, 0.04) << "burnt out to white";
    }
}

}  // namespace
