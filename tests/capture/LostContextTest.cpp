// The GL state a drawn frame inherits, when the show's state did not come from the frames drawn
// before it. A GL context lost mid-show and replaced by a new, empty one (what a browser does to a page's
// WebGL context): the steps between are drawn as a player draws them while the context is lost
// (only run, yet presented), restoreGLState sets the new context up, and the next drawn frame is
// the uninterrupted show's, pixel for pixel. The same frame on a new context that was not set
// up differs, so the comparison sees what a restore leaves out. A seek that lands on a kept state without running a step leaves
// the context behind in the same way.
#include "app/Loop.h"
#include "app/Shell.h"
#include "app/ShowSeek.h"
#include "app/headless/OffscreenGL.h"
#include "demo/ShowTime.h"
#include "tests/support/TempDir.h"
#include "tools/capture/Capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace {

const std::string dataDir = CAPTURE_DATA_DIR;
constexpr int kWidth = 160, kHeight = 120;
constexpr int kFps = 60;

using Picture = std::vector<uint8_t>;

int presents = 0;
void countPresent() { ++presents; }

class LostContext : public ::testing::Test {
protected:
    // The show loads once per process, on its own context; each loss below makes another.
    static void SetUpTestSuite() {
        show = new OffscreenShow;
        ASSERT_EQ(show->createContext(kWidth, kHeight, headless::Renderer::Software), headless::GLFailure::None);
        ScopedWorkingDirectory inData(dataDir);
        ASSERT_TRUE(show->start());
    }
    static void TearDownTestSuite() {
        replacement.reset();
        delete show;
        show = nullptr;
    }

    Picture picture() const { return Picture(show->pixels(), show->pixels() + kWidth * kHeight * 3); }

    // Frame `frame` of the show played from its start, the frames before it only run.
    Picture played(int64_t frame) {
        show->restart();
        for (int64_t n = 0; n < frame; ++n) EXPECT_TRUE(show->runFrame(n, kFps, false));
        EXPECT_TRUE(show->runFrame(frame, kFps, true));
        return picture();
    }

    // The same frame when the context was lost after drawing frame `lostAt - 1` (on whichever
    // context is current) and a new one took its place: the frames from `lostAt` on run as a lost context runs them, then the
    // context is given back, set up by restoreGLState when `restore` says so, and the frame is
    // drawn on it.
    Picture afterLoss(int64_t lostAt, int64_t frame, bool restore) {
        show->restart();
        for (int64_t n = 0; n < lostAt; ++n) EXPECT_TRUE(show->runFrame(n, kFps, n == lostAt - 1));

        replacement = std::make_unique<headless::OffscreenGL>();
        EXPECT_EQ(replacement->create(headless::Renderer::Software), headless::GLFailure::None);
        EXPECT_EQ(replacement->makeCurrent(kWidth, kHeight), headless::GLFailure::None);
        setGLContextLost(true);
        presents = 0;
        for (int64_t n = lostAt; n < frame; ++n)
            EXPECT_TRUE(runStep(unpacedFrameTime(n, kFps), true, countPresent));
        EXPECT_EQ(presents, frame - lostAt) << "a drawn step of a lost context is still presented";
        if (restore) restoreGLState();
        setGLContextLost(false);

        EXPECT_TRUE(show->runFrame(frame, kFps, true));
        return picture();
    }

    static OffscreenShow* show;
    static std::unique_ptr<headless::OffscreenGL> replacement;  // the context given back
};

OffscreenShow* LostContext::show = nullptr;
std::unique_ptr<headless::OffscreenGL> LostContext::replacement;

// The share of bytes that differ between two pictures.
double differingShare(const Picture& a, const Picture& b) {
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return static_cast<double>(differ) / static_cast<double>(a.size());
}

TEST_F(LostContext, AContextGivenBackAndSetUpAgainDrawsTheUninterruptedShowsFrame) {
    const struct {
        const char* where;
        int64_t lostAt, frame;
    } cases[] = {
        // Lost at 20 s of show and given back a second later, as a browser may.
        {"segment 2, a second lost", 1200, 1260},
        // Segment 5 draws at a narrower field of view than start-up's: the frame after the loss
        // must take it from the show's state.
        {"segment 5, its narrow perspective", 5500, 5600},
        // Lost and given back between two steps: no step ran without GL in between.
        {"segment 5, given back before the next step", 5600, 5600},
    };
    // On the show's own context, before any loss.
    std::vector<Picture> uninterrupted;
    for (const auto& c : cases) uninterrupted.push_back(played(c.frame));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.where);
        EXPECT_EQ(afterLoss(c.lostAt, c.frame, true), uninterrupted[i]);
        const double notSetUp = differingShare(afterLoss(c.lostAt, c.frame, false), uninterrupted[i]);
        EXPECT_GT(notSetUp, 0.25) << "a context given back without restoreGLState draws nearly the same frame";
    }
}

using Seek = LostContext;

// Segment 5 leaves its narrow projection in GL. A seek from there to a step whose state is kept
// (every second's first) runs no step at all, and the frame drawn next must still be the played
// show's, at start-up's field of view.
TEST_F(Seek, ASeekToAKeptStateThenADrawnFrameIsThePlayedShows) {
    const int64_t target = 1200;  // segment 2, 20 s
    ASSERT_EQ(target % ShowSeeker::keptEvery, 0);
    const Picture uninterrupted = played(target);

    show->restart();
    ShowSeeker seeker(showState);
    ASSERT_TRUE(seeker.seek(target));  // keeps the states on the way
    for (int64_t n = 0; n <= 5600; ++n) ASSERT_TRUE(show->runFrame(n, kFps, n == 5600));
    ASSERT_LT(showState.perspectiveAngle, 45.0f) << "segment 5's narrow projection is in GL";

    ASSERT_TRUE(seeker.seek(target));
    ASSERT_TRUE(show->runFrame(target, kFps, true));
    EXPECT_EQ(picture(), uninterrupted);
}

}  // namespace
