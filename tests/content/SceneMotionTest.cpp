// The 3D moves for as long as the show draws it: the frame numbers that the timeline's counters
// really hand to each scene pass over four minutes of the show (cue resets, the main loop's wrap
// and flicker, the late segments counting up) fall inside the frames where the generated scenes
// are animated, at the 60 frames per second the show is made for and at half of that.
#include "base/Globals.h"
#include "demo/Timeline.h"
#include "tests/support/TempDir.h"
#include "tools/capture/Capture.h"
#include "tools/capture/HiddenLayers.h"
#include "tools/capture/ScenePasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(SceneMotion, ScenePassesFallInsideTheAnimatedFramesAtSixtyAndThirtyFps) {
    ScopedWorkingDirectory cwd(VESPERINE_DATA_DIR);
    OffscreenShow show;
    ASSERT_EQ(show.createContext(32, 24, headless::Renderer::Software), headless::GLFailure::None);
    ASSERT_TRUE(show.start());

    const struct {
        int fps;
        double above;  // share of all scene passes, 0 to 240 s
    } rates[] = {{60, 0.90}, {30, 0.85}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(::testing::Message() << rate.fps << " fps");
        show.restart();
        std::vector<ScenePass> passes;
        hideLayers(true, true);
        recordScenePasses(&passes, false);
        for (int64_t n = 0; n < int64_t(240) * rate.fps; ++n) ASSERT_TRUE(show.runFrame(n, rate.fps));
        timelineDrawers = defaultTimelineDrawers;

        const auto counts = countInRange(passes);
        for (int segment = 1; segment <= 11; ++segment)
            EXPECT_GT(counts.at(segment).passes, 0) << "segment " << segment << " draws scenes";
        EXPECT_GT(counts.at(0).share(), rate.above);
        // No long stretch of the show stands still: every segment that lasts longer than a cue
        // window moves in most of its passes.
        for (int segment = 1; segment <= 9; ++segment)
            EXPECT_GE(counts.at(segment).share(), 0.75) << "segment " << segment;
    }
}

}  // namespace
