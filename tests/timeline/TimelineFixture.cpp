// The timeline tests' recorder and start-up values.
#include "tests/timeline/TimelineFixture.h"

#include "anim/Animation.h"
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/TimelineSegments.h"
#include "scene/Scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Holds the calls of the current frame only: frame() clears it, each record function appends in
// call order, and texts() and callsStartingWith() read it.
std::vector<RecordedCall> recorded;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 255 characters is cut off by vsnprintf, so every recorded text must stay
// under that length.
std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Matches by address against the four global scenes, so a copy of a scene prints as "?".
const char* sceneName(const Scene& scene) {
    if (&scene == &sceneAmorp) return "amorp";
    if (&scene == &sceneAtunne) return "atunne";
    if (&scene == &sceneCubes) return "cubes";
    if (&scene == &sceneFlow) return "flow";
    return "?";
}

const char* animationName(const Animation& animation) {
    if (&animation == &animationAmorp) return "amorp";
    if (&animation == &animationAtunne) return "atunne";
    if (&animation == &animationCubes) return "cubes";
    if (&animation == &animationFlow) return "flow";
    return "?";
}

// Compares corner by corner in the given order, within 1e-6 on each axis, so the same shape listed
// from another corner does not match.
bool sameQuad(const Quad& q, const Quad& expected) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(q.corner[i].x - expected.corner[i].x) > 1e-6f ||
            std::fabs(q.corner[i].y - expected.corner[i].y) > 1e-6f)
            return false;
    return true;
}

// The shapes written out as the show uses them, corners in drawing order.
std::string quadName(const Quad& q) {
    if (sameQuad(q, {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}})) return "full";
    if (sameQuad(q, {{{0, 0.4f}, {1, 0.4f}, {1, -0.05f}, {0, -0.05f}}})) return "band";
    if (sameQuad(q, {{{0, 0.4f}, {3, 0.4f}, {3, -0.05f}, {0, -0.05f}}})) return "longband";
    if (sameQuad(q, {{{-2, 1}, {2, 1}, {2, 0}, {-2, 0}}})) return "wide";
    // The inset's width comes back from its first corner, x = w / 4; e.g. a first corner x of
    // 0.025 gives w = 0.1, corners (0.025, 0.975), (0.9833, 0.9833), (0.975, 0.025), (0.0167,
    // 0.0167), and the name "inset0.1".
    const float w = q.corner[0].x * 4.0f;
    const Quad inset = {{{w / 4, 1 - w / 4}, {1 - w / 6, 1 - w / 6}, {1 - w / 4, w / 4}, {w / 6, w / 6}}};
    if (sameQuad(q, inset)) return format("inset%.3g", w);
    return "unknown";
}

// For a gluPerspective matrix m[5] is cot(fovy / 2), so the field of view is 2 atan(1 / m[5]) in
// degrees, rounded; the projection from SetUp gives 45.
int currentFieldOfView() {
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    return static_cast<int>(std::lround(2.0 * std::atan(1.0 / m[5]) * 180.0 / M_PI));
}

// A null axis prints as "-".
const char* axisName(ScrollAxis axis) { return axis ? axis : "-"; }

void recordScene(Scene& scene, int32_t frame, int32_t camera, uint32_t texture, float alpha) {
    recorded.push_back({format("scene %s %d cam%d tex%u a%g @%d", sceneName(scene), frame, camera,
                               texture, alpha, currentFieldOfView()),
                        alpha, 0.0f});
}

void recordMapped(Scene& scene, int32_t frame, float alpha) {
    recorded.push_back({format("mapped %s %d a%g", sceneName(scene), frame, alpha), alpha, 0.0f});
}

void recordPictureQuad(uint32_t texture, float alpha, const Quad& quad, bool jitter) {
    // The real overlay draws three fractions for its jitter; so does its stand-in.
    if (jitter)
        for (int i = 0; i < 3; ++i) vesperine::rand();
    recorded.push_back({format("quad %u a%g %s%s", texture, alpha, quadName(quad).c_str(),
                               jitter ? " jitter" : ""),
                        alpha, 0.0f});
}

// The scroll offset goes only into the offset field, so tests compare it numerically instead of
// through the text.
void recordMasked(uint32_t picture, uint32_t mask, float alpha, const Quad& quad, float offset,
                  ScrollAxis axis) {
    recorded.push_back({format("masked %u/%u a%g %s %s", picture, mask, alpha,
                               quadName(quad).c_str(), axisName(axis)),
                        alpha, offset});
}

void recordDim(uint32_t texture, float alpha, const Quad& quad, float offset, ScrollAxis axis) {
    recorded.push_back({format("dim %u a%g %s %s", texture, alpha, quadName(quad).c_str(), axisName(axis)),
                        alpha, offset});
}

void recordBright(uint32_t texture, float alpha, const Quad& quad, float offset, ScrollAxis axis) {
    recorded.push_back({format("bright %u a%g %s %s", texture, alpha, quadName(quad).c_str(),
                               axisName(axis)),
                        alpha, offset});
}

void recordWobble(uint32_t texture, float alpha) {
    recorded.push_back({format("wobble %u a%g", texture, alpha), alpha, 0.0f});
}

void recordApply(const Animation& animation, Scene& scene) {
    recorded.push_back({format("apply %s>%s", animationName(animation), sceneName(scene)), 0.0f, 0.0f});
}

// The tunnel is drawn for real: the segment tests read its GL state back.
const TimelineDrawers recorder = {recordScene, recordMapped, recordPictureQuad,   recordMasked, recordDim,
                                  recordBright, recordWobble, timeline::drawTunnel, recordApply};

// One step of the shared sequence; drawAfter takes bits 16 to 30 of the new state, giving
// 0..32767, e.g. step(1) = 2745024 and that draw is 41.
uint32_t step(uint32_t state) { return state * 214013u + 2531011u; }

}  // namespace

// Walks n steps from the seed, so n = 1 is the value the next draw would return; n = 0 reads the
// seed's own bits.
int drawAfter(uint32_t seed, int n) {
    uint32_t state = seed;
    for (int i = 0; i < n; ++i) state = step(state);
    return static_cast<int>((state >> 16) & 0x7fffu);
}

// Tries seeds 1, 2, 3 and so on until accept passes, and never returns if no seed is accepted;
// drawCount must not exceed 16, the size of draws.
uint32_t seedWhere(bool (*accept)(const int* draws), int drawCount) {
    int draws[16];
    for (uint32_t seed = 1;; ++seed) {
        for (int i = 0; i < drawCount; ++i) draws[i] = drawAfter(seed, i + 1);
        if (accept(draws)) return seed;
    }
}

// The order matters: globals and showState are reset before the frame ranges and counters are set,
// and the recorder is installed only after the GL projection is in place.
void TimelineTest::SetUp() {
    ASSERT_TRUE(gl_.ok());
    resetShellGlobals();
    showState = ShowState();
    sceneAmorp.firstFrame = 10;
    sceneAmorp.lastFrame = 110;
    sceneAtunne.firstFrame = 20;
    sceneAtunne.lastFrame = 220;
    sceneCubes.firstFrame = 30;
    sceneCubes.lastFrame = 330;
    sceneFlow.firstFrame = 40;
    sceneFlow.lastFrame = 440;
    showState.frameCounterA = 1000;
    showState.frameCounterB = 2000;
    showState.frameCounterC = 3000;

    // The projection the main loop sets before the first frame.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // currentFieldOfView reads this matrix back, so the "@45" in scene texts depends on it.
    gluPerspective(45.0, 640.0 / 480.0, 1.0, 3500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    timelineDrawers = recorder;
}

// Puts back the real drawers and zeroes the frame ranges so that later tests do not inherit the
// recorder or these ranges.
void TimelineTest::TearDown() {
    timelineDrawers = defaultTimelineDrawers;
    for (Scene* scene : {&sceneAmorp, &sceneAtunne, &sceneCubes, &sceneFlow})
        scene->firstFrame = scene->lastFrame = 0;
    resetShellGlobals();
    showState = ShowState();
}

// The draws are counted by stepping forward from the state saved before the frame until the new
// state is reached, so a frame that takes no draws counts 0.
int TimelineTest::frame(float t) {
    recorded.clear();
    showState.demoTime = t;
    const uint32_t before = showState.randState;
    const int result = drawTimelineFrame();
    draws_ = 0;
    for (uint32_t state = before; state != showState.randState; state = step(state)) ++draws_;
    return result;
}

// With withApplies false, every call whose text begins with "apply" is left out.
std::vector<std::string> TimelineTest::texts(bool withApplies) const {
    std::vector<std::string> out;
    for (const RecordedCall& call : recorded)
        if (withApplies || call.text.rfind("apply", 0) != 0) out.push_back(call.text);
    return out;
}

// rfind(prefix, 0) == 0 is a starts-with test, so "quad 11" also matches "quad 114"; matches come
// back as copies in call order.
std::vector<RecordedCall> TimelineTest::callsStartingWith(const std::string& prefix) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& call : recorded)
        if (call.text.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}
