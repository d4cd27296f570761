// The cue table: which segment a frame draws at a given demoTime, the counters the cues reset
// and the animations they re-apply, and how cues behave over a sequence of frames.
#include "tests/timeline/TimelineFixture.h"

#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"

#include <GL/gl.h>

#include <cctype>
#include <cmath>

namespace {

float justBelow(float t) { return std::nextafter(t, 0.0f); }
float justAbove(float t) { return std::nextafter(t, 1000.0f); }

struct CueCase {
    const char* name;
    float t;
    int32_t startState;
    int32_t state;             // timelineState after the frame
    int32_t a, b, c;           // counters after the frame (cue resets, then the body's steps)
    const char* applies;       // re-applied animations in call order, space separated
};

// Scenes: amorp 10..110, atunne 20..220, cubes 30..330, flow 40..440; A, B, C start at
// 1000, 2000, 3000. Bodies: 1, 2 step A and B down; 3 steps A down, B up, C down; 4, 6, 7
// step A and B down and C up; 5 steps C up; 8, 9 step A and B up and C down; 10 none; 11 A down.
const CueCase cueCases[] = {
    {"start", 0.0f, 1, 1, 999, 1999, 3000, ""},
    {"before cue 1", justBelow(18.5f), 1, 1, 999, 1999, 3000, ""},
    {"cue 1 lower end included", 18.5f, 1, 2, 109, 219, 3000, "atunne>atunne"},
    {"cue 1 upper end included", 19.0f, 1, 2, 109, 219, 3000, "atunne>atunne"},
    {"after cue 1", justAbove(19.0f), 2, 2, 999, 1999, 3000, ""},
    {"cue 2", 36.8f, 2, 3, 219, 2001, 109, "amorp>amorp atunne>atunne"},
    {"cue 2 upper end", 37.1f, 2, 3, 219, 2001, 109, "amorp>amorp atunne>atunne"},
    {"cue 3", 55.08f, 3, 4, 219, 219, 11, "atunne>atunne amorp>amorp"},
    {"cue 3 upper end", 55.3f, 3, 4, 219, 219, 11, "atunne>atunne amorp>amorp"},
    {"cue 4", 90.5f, 4, 5, 1000, 2000, 41, "flow>flow"},
    {"cue 5", 97.0f, 5, 6, 109, 219, 11, "amorp>amorp atunne>atunne cubes>cubes"},
    {"cue 6", 114.6f, 6, 7, 439, 219, 11, "atunne>atunne amorp>amorp flow>flow"},
    {"cue 6 upper end", 115.0f, 6, 7, 439, 219, 11, "atunne>atunne amorp>amorp flow>flow"},
    {"151.3 is not over 151.3", 151.3f, 7, 7, 999, 1999, 3001, ""},
    {"cue 7", justAbove(151.3f), 7, 8, 1001, 2001, 2999, "amorp>amorp atunne>atunne flow>flow"},
    {"187.7 is segment 8", 187.7f, 8, 8, 1001, 2001, 2999, "amorp>amorp atunne>atunne flow>flow"},
    {"cues 7 and 8 both run, 8 wins", justAbove(187.7f), 8, 9, 1001, 2001, 2999,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"206 excluded", 206.0f, 9, 9, 1001, 2001, 2999,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"cue 9", 206.3f, 9, 10, 1000, 2000, 3000,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"206.6 excluded", 206.6f, 10, 9, 1001, 2001, 2999,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"224.7 excluded", 224.7f, 9, 9, 1001, 2001, 2999,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"cue 10", 225.0f, 9, 11, 219, 2000, 3000,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"225.4 excluded", 225.4f, 11, 9, 1001, 2001, 2999,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
    {"300 seconds", 300.0f, 9, 9, 1001, 2001, 2999,
     "amorp>amorp atunne>atunne flow>flow atunne>atunne amorp>amorp flow>flow"},
};

class CueTableTest : public TimelineTest, public ::testing::WithParamInterface<CueCase> {};

std::string joinedApplies(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& call : calls) {
        if (call.rfind("apply ", 0) != 0) continue;
        if (!out.empty()) out += ' ';
        out += call.substr(6);
    }
    return out;
}

TEST_P(CueTableTest, PicksSegmentResetsCountersAndReappliesAnimations) {
    const CueCase& c = GetParam();
    showState.timelineState = c.startState;
    EXPECT_EQ(frame(c.t), 1);
    EXPECT_EQ(showState.timelineState, c.state);
    EXPECT_EQ(showState.frameCounterA, c.a);
    EXPECT_EQ(showState.frameCounterB, c.b);
    EXPECT_EQ(showState.frameCounterC, c.c);
    EXPECT_EQ(joinedApplies(texts()), c.applies);
}

INSTANTIATE_TEST_SUITE_P(Cues, CueTableTest, ::testing::ValuesIn(cueCases),
                         [](const ::testing::TestParamInfo<CueCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

float verticalFieldOfView() {
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    return static_cast<float>(2.0 * std::atan(1.0 / m[5]) * 180.0 / M_PI);
}

using CueFrames = TimelineTest;

TEST_F(CueFrames, Cue4NarrowsThePerspectiveUntilCue5WidensItAgain) {
    showState.timelineState = 4;
    frame(90.5f);
    EXPECT_NEAR(verticalFieldOfView(), 25.0f, 1e-3f);
    frame(93.0f);  // segment 5 keeps the 25-degree lens
    EXPECT_NEAR(verticalFieldOfView(), 25.0f, 1e-3f);
    EXPECT_EQ(callsStartingWith("scene flow").size(), 2u);
    EXPECT_NE(callsStartingWith("scene flow")[0].text.find("@25"), std::string::npos);
    frame(96.0f);
    EXPECT_NEAR(verticalFieldOfView(), 45.0f, 1e-3f);

    // The perspective uses the launch aspect ratio, and leaves an identity modelview selected.
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[5] / m[0], 640.0f / 480.0f, 1e-4f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(CueFrames, ACueRunsOnEveryFrameOfItsWindowSoItsScenesStandStill) {
    showState.timelineState = 1;
    std::vector<std::string> mappedFrames;
    for (float t : {18.5f, 18.7f, 19.0f, 19.2f, 19.4f}) {
        frame(t);
        mappedFrames.push_back(callsStartingWith("mapped")[0].text);
    }
    EXPECT_EQ(mappedFrames, (std::vector<std::string>{"mapped amorp 110 a0.5", "mapped amorp 110 a0.5",
                                                      "mapped amorp 110 a0.5", "mapped amorp 109 a0.5",
                                                      "mapped amorp 108 a0.5"}));
    // Cue 1 adds t / 19 - 0.5 to pulse on each of its three frames.
    EXPECT_NEAR(showState.pulse, (18.5f / 19 - 0.5f) + (18.7f / 19 - 0.5f) + (19.0f / 19 - 0.5f), 1e-5f);
}

TEST_F(CueFrames, AWindowLyingBetweenTwoFramesNeverFires) {
    showState.timelineState = 3;
    frame(55.0f);
    frame(55.31f);  // cue 3's window [55.08, 55.3] fell between the frames
    EXPECT_EQ(showState.timelineState, 3);
    EXPECT_EQ(showState.frameCounterC, 2998);  // segment 3 stepped C down twice; no reset to amorp's first
    frame(80.0f);
    EXPECT_EQ(showState.timelineState, 3);  // segment 3 runs on until the next cue that fires
    frame(90.6f);
    EXPECT_EQ(showState.timelineState, 5);
}

}  // namespace
