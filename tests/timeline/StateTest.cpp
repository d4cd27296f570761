// The timeline's state over frames: the flash fade, the oscillators, the random flashes, the
// random draws each segment takes and the scroll offsets built from them.
#include "tests/timeline/TimelineFixture.h"

#include "base/Globals.h"
#include "app/Loop.h"
#include "demo/Demo.h"
#include "demo/Overlays.h"
#include "demo/ShowState.h"

#include <cstdint>
#include <limits>

namespace {

using TimelineState = TimelineTest;

TEST_F(TimelineState, FlashFadesBy009PerFrameAfterItsCueAndStopsAtZero) {
    showState.timelineState = 1;
    std::vector<float> drawn;
    for (float t : {18.5f, 18.9f}) {
        frame(t);
        drawn.push_back(callsStartingWith("quad 117")[0].alpha);
    }
    for (int i = 0; i < 14; ++i) {
        frame(25.0f);
        drawn.push_back(callsStartingWith("quad 117")[0].alpha);
    }
    const std::vector<float> expected = {1, 1, 0.91f, 0.82f, 0.73f, 0.64f, 0.55f, 0.46f,
                                         0.37f, 0.28f, 0.19f, 0.10f, 0.01f, 0, 0, 0};
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i], expected[i], 1e-4f) << "frame " << i;
        EXPECT_GE(drawn[i], 0.0f) << "frame " << i;
    }
}

TEST_F(TimelineState, PulseAboveOneReversesItsStepOnEveryFrame) {
    showState.timelineState = 8;
    showState.pulse = 1.5f;  // where cue 1 leaves it at any usual frame rate
    const float expected[] = {1.52f, 1.5f, 1.52f, 1.5f};
    for (float value : expected) {
        frame(160.0f);
        EXPECT_NEAR(showState.pulse, value, 1e-5f);
    }
    EXPECT_NEAR(showState.pulseStep, 0.02f, 1e-7f);  // flipped four times
}

TEST_F(TimelineState, PulseInsideTheRangeSweepsAndTurnsJustPastOne) {
    showState.timelineState = 8;
    showState.pulse = 0.5f;
    int frames = 0;
    while (showState.pulseStep > 0 && frames < 100) {
        frame(160.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 26);  // 0.5 + 26 x 0.02 = 1.02
    EXPECT_GT(showState.pulse, 1.0f);
    frame(160.0f);
    EXPECT_NEAR(showState.pulse, 1.0f, 1e-4f);
}

TEST_F(TimelineState, FieldOfViewFirstTurnsOnThe45thFrameOfTheLateSegmentsAndStaysInRange) {
    // Segments 9, 10 and 11 share the sweep; segment 8 does not step it.
    showState.timelineState = 8;
    frame(160.0f);
    EXPECT_EQ(showState.fieldOfView, 45.0f);
    EXPECT_EQ(showState.spinAngle, 0.0f);

    const float times[] = {190.0f, 206.3f, 225.0f};
    for (int i = 1; i <= 44; ++i) frame(times[i % 3]);
    EXPECT_NEAR(showState.fieldOfView, 45.0f + 44 * 1.02f, 1e-3f);
    EXPECT_GT(showState.fieldOfViewStep, 0.0f);
    frame(190.0f);
    EXPECT_NEAR(showState.fieldOfView, 90.9f, 1e-3f);
    EXPECT_LT(showState.fieldOfViewStep, 0.0f);
    EXPECT_EQ(showState.spinAngle, 90.0f);  // 2 degrees on each of the 45 frames

    float lowest = showState.fieldOfView, highest = showState.fieldOfView;
    for (int i = 0; i < 600; ++i) {
        frame(times[i % 3]);
        lowest = std::min(lowest, showState.fieldOfView);
        highest = std::max(highest, showState.fieldOfView);
    }
    EXPECT_GT(lowest, 28.9f);
    EXPECT_LT(lowest, 30.0f);
    EXPECT_LT(highest, 91.1f);
}

struct DrawCase {
    const char* name;
    float t;
    int32_t state;
    int draws;  // two flash draws + the segment's own + three per jittered quad
};

const DrawCase drawCases[] = {
    {"segment1", 5.0f, 1, 3},    {"segment2", 25.0f, 2, 3},   {"segment3", 40.0f, 3, 3},
    {"segment4", 60.0f, 4, 5},   {"segment5", 93.0f, 5, 3},   {"segment6", 100.0f, 6, 3},
    {"segment7", 120.0f, 7, 2},  {"segment8", 160.0f, 8, 3},  {"segment9", 190.0f, 9, 6},
    {"segment10", 206.3f, 9, 6},
};

class RandomDraws : public TimelineTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(RandomDraws, EachSegmentTakesAFixedNumberOfDrawsPerFrame) {
    const DrawCase& c = GetParam();
    showState.timelineState = c.state;
    for (uint32_t seed : {1u, 777u, 4000000000u}) {
        showState.randState = seed;
        frame(c.t);
        EXPECT_EQ(drawsLastFrame(), c.draws) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, RandomDraws, ::testing::ValuesIn(drawCases),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Segment 11's fourth draw is v: up to 0.3 it draws one more fraction for a random inset.
TEST_F(TimelineState, Segment11DrawsASecondFractionOnlyForTheRandomInset) {
    struct Case {
        bool (*accept)(const int*);
        int draws;
        const char* inset;
        bool secondAtunneView;
    };
    const Case cases[] = {
        {[](const int* d) { return d[3] == 9830; }, 8, "", false},                  // v just under 0.3
        {[](const int* d) { return d[3] == 9831; }, 7, "inset0.1", false},         // v just over 0.3
        {[](const int* d) { return d[3] >= 13107 && d[3] < 19660; }, 7, "inset0.1", true},  // 0.4..0.6
        {[](const int* d) { return d[3] >= 19661; }, 7, "inset0.1", false},
    };
    for (const Case& c : cases) {
        const uint32_t seed = seedWhere(c.accept, 5);
        showState.randState = seed;
        showState.timelineState = 11;
        frame(225.0f);
        EXPECT_EQ(drawsLastFrame(), c.draws) << "seed " << seed;
        const std::vector<RecordedCall> q = callsStartingWith("quad 114");
        ASSERT_EQ(q.size(), 1u);
        if (*c.inset) {
            EXPECT_EQ(q[0].text, std::string("quad 114 a0.495 ") + c.inset + " jitter");
        } else {
            // w = u + 0.1 from the fifth draw, alpha 0.5 - 0.05 w.
            const float w = static_cast<float>(drawAfter(seed, 5)) / 32767.0f + 0.1f;
            char text[64];
            std::snprintf(text, sizeof text, "quad 114 a%g inset%.3g jitter", 0.5f - 0.05f * w, w);
            EXPECT_EQ(q[0].text, text);
        }
        EXPECT_EQ(callsStartingWith("scene atunne 220 cam1 tex113").size(), c.secondAtunneView ? 1u : 0u);
    }
}

TEST_F(TimelineState, RandomFlashesFireOnTheirDrawsAndBothDrawsAlwaysHappen) {
    struct Case {
        bool (*accept)(const int*);
        std::vector<std::string> flashes;
    };
    const std::string v = "quad 101 a0.2 full", v2 = "quad 102 a0.4 full";
    const Case cases[] = {
        {[](const int* d) { return d[0] % 100 == 9 && d[1] % 100 == 40; }, {v, v2}},
        {[](const int* d) { return d[0] % 100 == 10 && d[1] % 100 == 41; }, {v2, v2}},
        {[](const int* d) { return d[0] % 100 == 0 && d[1] % 100 == 99; }, {v, v2, v2, v2}},
        {[](const int* d) { return d[0] % 100 == 99 && d[1] % 100 == 0; }, {}},
    };
    for (const Case& c : cases) {
        showState.randState = seedWhere(c.accept, 2);
        showState.timelineState = 7;  // segment 7 draws nothing random of its own
        frame(120.0f);
        EXPECT_EQ(drawsLastFrame(), 2);
        const std::vector<std::string> calls = texts();
        // Background, wobble layers, then the flashes up to the body's first call.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "quad 102 a1 full");
        EXPECT_EQ(calls[1], "wobble 113 a0.6");
        std::vector<std::string> flashes;
        for (size_t i = 2; i < calls.size() && calls[i].rfind("quad", 0) == 0; ++i) flashes.push_back(calls[i]);
        EXPECT_EQ(flashes, c.flashes);
    }
}

// One idle pass of the loop around a frame: the flicker value is the draw after the frame's
// own, and whether it is drawn at all depends on the state the frame's cues left.
TEST_F(TimelineState, TheLoopsFlickerDrawFollowsTheFramesDrawsAndItsNewState) {
    struct Case {
        const char* name;
        float t;
        int32_t stateBefore;
        bool (*accept)(const int*);
        int draws;          // the frame's and the loop's together
        bool zeroed;        // frameCounterA set to 0 by a flicker
    };
    const Case cases[] = {
        // Segment 7 takes two values; the third decides the flicker.
        {"third draw flickers", 120.0f, 7, [](const int* d) { return d[0] % 200 <= 190 && d[2] % 200 > 190; }, 3,
         true},
        {"first draw alone would flicker", 120.0f, 7,
         [](const int* d) { return d[0] % 200 > 190 && d[2] % 200 <= 190; }, 3, false},
        // Cue 2 turns segment 2 into segment 3 in this frame, so the loop draws nothing.
        {"cue 2 switches the flicker off at once", 36.9f, 2, [](const int* d) { return d[3] % 200 > 190; }, 3,
         false},
        // Cue 4 turns segment 4 into segment 5, so the loop draws again.
        {"cue 4 switches it on again", 90.6f, 4, [](const int* d) { return d[3] % 200 > 190; }, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t seed = seedWhere(c.accept, 4);
        showState.randState = seed;
        showState.timelineState = c.stateBefore;
        showState.frameCounterA = 1000;
        showState.demoTime = c.t;
        ASSERT_TRUE(runStep(showState.demoTime, true, [] {}));
        uint32_t state = seed;
        int draws = 0;
        for (; state != showState.randState && draws < 100; ++draws) state = state * 214013u + 2531011u;
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(showState.frameCounterA == 0, c.zeroed) << showState.frameCounterA;
    }
}

struct OffsetCase {
    const char* name;
    float t;
    int32_t state;
    const char* call;  // prefix of the scrolled call
    float factor;      // of u, the third draw of the frame
    float constant;    // added to pulse
};

const OffsetCase offsetCases[] = {
    {"segment1", 5.0f, 1, "bright 115", 0.5f, -0.5f},
    {"segment2", 25.0f, 2, "bright 115", 0.25f, -0.5f},
    {"segment3", 40.0f, 3, "dim 116", 1.0f / 6, -0.2f},
    {"segment5", 93.0f, 5, "bright 115", 1.0f / 6, -0.5f},
    {"segment6", 100.0f, 6, "dim 114 a1.5", 1.0f / 6, -0.2f},
    {"segment8", 160.0f, 8, "dim 114", 1.0f, -0.2f},
    {"segment9", 190.0f, 9, "masked 116/1144", 1.0f, -0.2f},
    {"segment11", 225.0f, 11, "masked 116/1144", 1.0f, -0.2f},
};

class ScrollOffsets : public TimelineTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(ScrollOffsets, FollowPulseAndTheSegmentsRandomFraction) {
    const OffsetCase& c = GetParam();
    for (uint32_t seed : {5u, 99991u}) {
        showState.timelineState = c.state;
        showState.randState = seed;
        showState.pulse = 0.37f;
        frame(c.t);
        const std::vector<RecordedCall> calls = callsStartingWith(c.call);
        ASSERT_EQ(calls.size(), 1u);
        const float u = static_cast<float>(drawAfter(seed, 3)) / 32767.0f;
        EXPECT_NEAR(calls[0].offset, 0.37f + c.constant + c.factor * u, 1e-5f) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, ScrollOffsets, ::testing::ValuesIn(offsetCases),
                         [](const ::testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

TEST_F(TimelineState, ClockDrivenOffsetAndEffectClockAdvance) {
    showState.timelineState = 3;
    showState.effectClock = 12.5f;
    frame(40.0f);
    const std::vector<RecordedCall> calls = callsStartingWith("dim 114");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].offset, (12.5f - 10.5f) * 0.5f + 1.3f, 1e-5f);
    EXPECT_NEAR(showState.effectClock, 12.51f, 1e-5f);
}

// A counter that has been stepped for a very long run holds at the end of its range instead
// of overflowing, and the derived frame numbers do the same.
TEST_F(TimelineState, FrameCountersHoldAtTheEndsOfTheirRange) {
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const int32_t highest = std::numeric_limits<int32_t>::max();

    showState.timelineState = 9;
    showState.frameCounterA = highest;
    showState.frameCounterB = highest;
    showState.frameCounterC = lowest;
    frame(190.0f);
    EXPECT_EQ(showState.frameCounterA, highest);
    EXPECT_EQ(showState.frameCounterB, highest);
    EXPECT_EQ(showState.frameCounterC, lowest);

    showState.timelineState = 1;
    showState.frameCounterA = lowest;
    frame(5.0f);
    const std::vector<RecordedCall> scenes = callsStartingWith("scene amorp");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].text.rfind("scene amorp 2147483647 ", 0), 0u) << scenes[1].text;
    EXPECT_EQ(showState.frameCounterA, lowest);

    showState.timelineState = 5;
    showState.frameCounterC = lowest + 5;
    frame(93.0f);
    EXPECT_EQ(callsStartingWith("scene flow")[1].text.rfind("scene flow -2147483648 ", 0), 0u);
}

}  // namespace
