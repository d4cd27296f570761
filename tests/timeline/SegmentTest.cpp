// Each segment's body: the calls one frame makes (recorded), and one frame drawn with the real
// renderers and overlays on small in-memory scenes, checked for GL errors and GL state.
#include "tests/timeline/TimelineFixture.h"

#include "scene/Keys.h"
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/TimelineSegments.h"
#include "scene/Scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// [SECTION] Recorded bodies

struct BodyCase {
    // Used unchanged as the test's name by the generator at the end, so it may hold only letters,
    // digits and underscores, as in "segment8after171_5".
    const char* name;
    float t;
    // The timelineState the frame starts in; segments 10 and 11 start in 9 and reach their own
    // segment through the cues at 206.3 and 225.
    int32_t state;
    std::vector<std::string> body;  // calls after the background and the wobble layers
};

// Counters A, B, C at 1000, 2000, 3000, pulse 0.25, field of view 60; no flash fires.
const BodyCase bodyCases[] = {
    {"segment1", 5.0f, 1,
     {"scene amorp 1000 cam0 tex111 a0.5 @45", "scene amorp -880 cam0 tex111 a0.5 @45",
      "scene cubes 2000 cam0 tex112 a0.8 @45", "masked 116/1151 a0.5 full -", "bright 115 a1 band x"}},
    {"segment2", 25.0f, 2,
     {"mapped amorp 1000 a0.5", "scene amorp 1000 cam0 tex111 a0.5 @45",
      "scene atunne 2000 cam0 tex113 a0.25 @45", "masked 116/1151 a1 full -", "bright 115 a1 band x",
      "quad 117 a1 full"}},
    {"segment3", 40.0f, 3,
     {"scene atunne 1000 cam1 tex113 a0.9 @45", "scene atunne 2000 cam1 tex112 a0.5 @45",
      "scene cubes 1000 cam0 tex111 a0.5 @45", "dim 114 a1 longband x", "dim 116 a1.5 longband x"}},
    {"segment4", 60.0f, 4,
     {"mapped amorp 1000 a0.5", "scene atunne 1000 cam0 tex112 a0.5 @45",
      "scene atunne 2000 cam1 tex113 a0.5 @45", "mapped amorp 3000 a0.5", "quad 117 a1 full jitter"}},
    {"segment5", 93.0f, 5,
     {"scene flow 3000 cam0 tex113 a1 @45", "scene flow 2980 cam0 tex113 a1 @45", "bright 115 a1 band x"}},
    {"segment6", 100.0f, 6,
     {"scene atunne 2000 cam1 tex112 a0.5 @45", "scene amorp 1000 cam0 tex111 a0.5 @45",
      "scene cubes 2000 cam0 tex113 a0.5 @45", "mapped amorp 3000 a0.5", "dim 114 a1 longband x",
      "dim 114 a1.5 longband x"}},
    {"segment7", 120.0f, 7,
     {"mapped amorp 2000 a0.5", "scene flow 1000 cam0 tex113 a0.8 @45",
      "scene atunne 2000 cam0 tex112 a0.5 @45", "scene atunne 2000 cam1 tex112 a0.5 @45",
      "mapped amorp 3000 a0.5", "quad 117 a1 full"}},
    {"segment8", 160.0f, 8,
     {"scene flow 1000 cam0 tex113 a0.8 @45", "scene atunne 2000 cam0 tex112 a0.5 @45",
      "scene atunne 2000 cam1 tex112 a0.5 @45", "mapped amorp 3000 a0.5", "quad 114 a0.9 full",
      "dim 114 a0.9 full x"}},
    {"segment8after171_5", 180.0f, 8,
     {"scene flow 1000 cam0 tex113 a0.8 @45", "scene atunne 2000 cam0 tex112 a0.5 @45",
      "scene atunne 2000 cam1 tex112 a0.5 @45", "mapped amorp 3000 a0.5", "quad 116 a0.9 wide",
      "quad 114 a0.9 full", "dim 114 a0.9 full x"}},
    {"segment9", 190.0f, 9,
     {"quad 116 a1 wide", "masked 116/1144 a0.9 wide x", "quad 114 a0.495 inset0.1 jitter",
      "scene flow 1000 cam0 tex113 a0.8 @45", "scene atunne 2000 cam1 tex112 a0.5 @45",
      "mapped amorp 3000 a0.5"}},
    {"segment10", 206.3f, 9,
     {"quad 116 a1 wide", "masked 116/1144 a0.9 wide x", "quad 114 a0.495 inset0.1 jitter",
      "scene flow 1000 cam0 tex113 a0.8 @60", "scene atunne 2000 cam0 tex112 a0.5 @60",
      "scene atunne 2000 cam1 tex112 a0.5 @60", "mapped amorp 3000 a0.5"}},
    {"segment11", 225.0f, 9,
     {"quad 116 a1 wide", "masked 116/1144 a0.9 wide x", "quad 114 a0.495 inset0.1 jitter",
      "scene flow 220 cam0 tex113 a0.8 @60", "scene atunne 220 cam0 tex112 a0.5 @60",
      "scene cubes 220 cam0 tex112 a0.5 @60"}},
};

// Adds the body case as a parameter to the recording fixture; each instantiation runs one recorded
// frame.
class SegmentBodies : public TimelineTest, public ::testing::WithParamInterface<BodyCase> {};

// In a gluPerspective matrix m[5] is the cotangent of half the vertical angle, so 2 atan(1 / m[5])
// gives the angle back; m[5] near 2.414 gives 45 degrees.
float verticalFieldOfView() {
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    return static_cast<float>(2.0 * std::atan(1.0 / m[5]) * 180.0 / M_PI);
}

TEST_P(SegmentBodies, DrawTheirScenesAndPicturesInOrder) {
    const BodyCase& c = GetParam();
    // No flash (first draw 10 or more, second 40 or less); segment 11's v above 0.6.
    showState.randState = seedWhere(
        [](const int* d) { return d[0] % 100 >= 10 && d[1] % 100 <= 40 && d[3] >= 19661; }, 4);
    showState.timelineState = c.state;
    // The pulse shows in segment 2's atunne scene as a0.25.
    showState.pulse = 0.25f;
    // Segments 10 and 11 draw at this angle (@60), while the earlier bodies draw at @45.
    showState.fieldOfView = 60.0f;
    // The late segments set their own perspectives, whatever the frame starts with.
    if (c.state >= 8) timeline::setPerspective(30.0f);
    // frame() records the drawing calls instead of drawing, and texts() reads them back in call
    // order.
    frame(c.t);

    std::vector<std::string> calls = texts(false);
    // Stops the test before calls[0] and calls[1] are read when fewer than two calls were
    // recorded.
    ASSERT_GE(calls.size(), 2u);
    // Every segment opens with the background picture and the wobble layers, so they are checked
    // once here and removed, leaving only the segment's own body.
    EXPECT_EQ(calls[0], "quad 102 a1 full");
    EXPECT_EQ(calls[1], "wobble 113 a0.6");
    calls.erase(calls.begin(), calls.begin() + 2);
    // The whole list is compared, so a missing, extra or reordered call fails the case.
    EXPECT_EQ(calls, c.body);
    // Every late segment leaves the 45-degree perspective behind it.
    if (c.state >= 8) {
        EXPECT_NEAR(verticalFieldOfView(), 45.0f, 1e-3f);
    }
}

// The generator returns the case name unchanged, so two cases must not share a name.
INSTANTIATE_TEST_SUITE_P(Segments, SegmentBodies, ::testing::ValuesIn(bodyCases),
                         [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

}  // namespace
