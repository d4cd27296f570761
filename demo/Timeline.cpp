// The timeline's frame procedure: background layers, the ten cues that pick the segment by
// demoTime, the random flashes, and the bodies of segments 1 to 7 (8 to 11 in LateSegments.cpp).
#include "demo/Timeline.h"

#include "anim/Animation.h"
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/TimelineSegments.h"
#include "scene/Render.h"
#include "scene/Scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <limits>

namespace {

// Wraps Animation::applyTo as a plain function, so the animation step can sit in the drawer table
// and be swapped out like the drawers.
void applyAnimation(const Animation& animation, Scene& scene) { animation.applyTo(scene); }

}  // namespace

const TimelineDrawers defaultTimelineDrawers = {
    drawScene,
    drawMappedObject,
    drawPictureQuad,
    drawMaskedPicture,
    drawScrolledPictureDim,
    drawScrolledPictureBright,
    drawWobbleLayers,
    timeline::drawTunnel,
    applyAnimation,
};

// A writable copy of defaultTimelineDrawers. drawers() reads it on drawn frames and reapply reads
// it on every frame, so replacing an entry changes both paths while defaultTimelineDrawers keeps
// the original set.
TimelineDrawers timelineDrawers = defaultTimelineDrawers;

namespace {

// Empty bodies with each drawer's signature, so runOnlyDrawers can fill every slot without making
// a GL call.
void drawNothing() {}
void drawNoScene(Scene&, int32_t, int32_t, uint32_t, float) {}
void drawNoMappedObject(Scene&, int32_t, float) {}
void drawNoMaskedPicture(uint32_t, uint32_t, float, const Quad&, float, ScrollAxis) {}
void drawNoScrolledPicture(uint32_t, float, const Quad&, float, ScrollAxis) {}
void drawNoWobbleLayers(uint32_t, float) {}

// A frame that is only run draws through these: no GL call, and of what the drawers leave
// behind in showState only the picture quad's jitter draws. Animations are re-applied through
// timelineDrawers on every frame, drawn or only run (reapply), so none is needed here.
const TimelineDrawers runOnlyDrawers = {
    drawNoScene,
    drawNoMappedObject,
    skipPictureQuad,
    drawNoMaskedPicture,
    drawNoScrolledPicture,
    drawNoScrolledPicture,
    drawNoWobbleLayers,
    drawNothing,
    nullptr,
};

// Whether the frame timelineFrame is making is drawn. Set by timelineFrame alone, for that
// frame's length, so that the drawers and setPerspective know it without every segment
// passing it on.
bool drawing = true;

// Loads the perspective projection of `angleDegrees` for the launch size; the modelview matrix
// ends selected and cleared.
void loadPerspective(float angleDegrees) {
    // The launch size never has a zero height; the guard only keeps the matrix finite.
    const GLfloat width = static_cast<GLfloat>(launchSettings.width);
    const GLfloat height = static_cast<GLfloat>(launchSettings.height > 0 ? launchSettings.height : 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is width over height, so a 640 by 480 launch gives 1.333. The near and far planes
    // are fixed at 1 and 3500.
    gluPerspective(angleDegrees, width / height, 1.0, 3500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

namespace timeline {

// The choice depends on `drawing` at the moment of the call. Segments take the reference once at
// their start, which holds because timelineFrame sets the flag before any drawer runs and changes
// it only after the last one.
const TimelineDrawers& drawers() { return drawing ? timelineDrawers : runOnlyDrawers; }

// Lets code outside this file read the same flag. Between frames it is true, because timelineFrame
// resets it at its end.
bool drawingFrame() { return drawing; }

// Corners run top left, top right, bottom right, bottom left, so texture coordinate (0,0) lands at
// the top left of the screen.
const Quad fullScreenQuad = {{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}};
const Quad bandQuad = {{{0.0f, 0.4f}, {1.0f, 0.4f}, {1.0f, -0.05f}, {0.0f, -0.05f}}};
const Quad longBandQuad = {{{0.0f, 0.4f}, {3.0f, 0.4f}, {3.0f, -0.05f}, {0.0f, -0.05f}}};
const Quad wideQuad = {{{-2.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 0.0f}, {-2.0f, 0.0f}}};

// Alternate corners move in by w/4 and w/6, which skews the quad. With w = 0 it matches
// fullScreenQuad. With w = 1.2 the corners are (0.3,0.7), (0.8,0.8), (0.7,0.3) and (0.2,0.2).
Quad insetQuad(float w) {
    return {{{w / 4.0f, 1.0f - w / 4.0f},
             {1.0f - w / 6.0f, 1.0f - w / 6.0f},
             {1.0f - w / 4.0f, w / 4.0f},
             {w / 6.0f, w / 6.0f}}};
}

// Consumes one draw. The draw 0 maps to 0 and 32767 maps to 1, so both ends of the range occur.
float randomFraction() { return static_cast<float>(vesperine::rand()) / 32767.0f; }

// Records the angle even on a run-only frame, so catchUpGLState can later load the projection that
// a drawn run would have left. Only drawn frames touch GL.
void setPerspective(float angleDegrees) {
    showState.perspectiveAngle = angleDegrees;
    if (drawing) loadPerspective(angleDegrees);
}

float pulseOffset(float uTerm, float pulseMinus) {
    float offset = uTerm;
    offset += showState.pulse - pulseMinus;
    offset += 0.3f;
    return offset;
}

// Adds in 64 bits, then clamps to the int32 range. For example, counter 120 and delta -130 give
// -10, while a counter at the int32 minimum with delta -20 stays at the minimum.
int32_t offsetFrame(int32_t counter, int64_t delta) {
    const int64_t sum = static_cast<int64_t>(counter) + delta;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

}  // namespace timeline

using namespace timeline;

namespace {

// [SECTION] Cues

void reapply(const Animation& animation, Scene& scene) { timelineDrawers.applyAnimation(animation, scene); }

// A cue body runs on every frame whose demoTime lies in its window, not once, so each assignment
// here repeats until t leaves the window.
void cue1(float t) {
    showState.frameCounterB = sceneAtunne.lastFrame;
    showState.frameCounterA = sceneAmorp.lastFrame;
    reapply(animationAtunne, sceneAtunne);
    showState.flashLevel = 1.0f;
    // Summed on every frame of the window, so pulse ends far above 1 at any usual frame rate.
    showState.pulse = showState.pulse + t / 19.0f - 0.5f;
}

void cue2(float) {
    showState.frameCounterC = sceneAmorp.lastFrame;
    showState.frameCounterA = sceneAtunne.lastFrame;
    reapply(animationAmorp, sceneAmorp);
    reapply(animationAtunne, sceneAtunne);
}

void cue3(float) {
    showState.frameCounterC = sceneAmorp.firstFrame;
    // The chained assignment starts both A and B at the tunnel scene's last frame.
    showState.frameCounterA = showState.frameCounterB = sceneAtunne.lastFrame;
    reapply(animationAtunne, sceneAtunne);
    reapply(animationAmorp, sceneAmorp);
    showState.flashLevel = 1.0f;
}

void cue4(float) {
    showState.frameCounterC = sceneFlow.firstFrame;
    reapply(animationFlow, sceneFlow);
    // Segment 5 therefore draws with a 25 degree field of view. cue5 loads 45 again, which is
    // perspectiveAngle's start value.
    setPerspective(25.0f);
}

void cue5(float) {
    showState.frameCounterA = sceneAmorp.lastFrame;
    showState.frameCounterB = sceneAtunne.lastFrame;
    showState.frameCounterC = sceneAmorp.firstFrame;
    reapply(animationAmorp, sceneAmorp);
    reapply(animationAtunne, sceneAtunne);
    reapply(animationCubes, sceneCubes);
    setPerspective(45.0f);
}

void cue6(float) {
    showState.frameCounterA = sceneFlow.lastFrame;
    showState.frameCounterB = sceneAtunne.lastFrame;
    showState.frameCounterC = sceneAmorp.firstFrame;
    reapply(animationAtunne, sceneAtunne);
    reapply(animationAmorp, sceneAmorp);
    reapply(animationFlow, sceneFlow);
    showState.flashLevel = 1.0f;
}

void cue7(float) {
    reapply(animationAmorp, sceneAmorp);
    reapply(animationAtunne, sceneAtunne);
    reapply(animationFlow, sceneFlow);
}

void cue8(float) {
    reapply(animationAtunne, sceneAtunne);
    reapply(animationAmorp, sceneAmorp);
    reapply(animationFlow, sceneFlow);
}

// Does nothing; its only effect is the segment number that runCues writes after it.
void cue9(float) {}

void cue10(float) { showState.frameCounterA = sceneAtunne.lastFrame; }

// The two over windows never close. From 187.7 s on, cue7 and cue8 both hold, and cue8, being
// later in the table, sets segment 9 unless cue9 or cue10 also holds.
enum class Window {
    closed,  // from <= t <= to
    open,    // from < t < to
    over,    // from < t, no upper end
};

// `to` is ignored for an over window. `state` is written to timelineState only after `run`
// returns.
struct Cue {
    Window window;
    float from, to;
    void (*run)(float t);
    int32_t state;
};

// Every cue whose window holds t runs, in this order, so a later one wins the segment.
const Cue cues[] = {
    {Window::closed, 18.5f, 19.0f, cue1, 2},
    {Window::closed, 36.8f, 37.1f, cue2, 3},
    {Window::closed, 55.08f, 55.3f, cue3, 4},
    {Window::closed, 90.5f, 91.5f, cue4, 5},
    {Window::closed, 96.0f, 97.0f, cue5, 6},
    {Window::closed, 114.6f, 115.0f, cue6, 7},
    {Window::over, 151.3f, 0.0f, cue7, 8},
    {Window::over, 187.7f, 0.0f, cue8, 9},
    {Window::open, 206.0f, 206.6f, cue9, 10},
    {Window::open, 224.7f, 225.4f, cue10, 11},
};

bool holds(const Cue& cue, float t) {
    switch (cue.window) {
    case Window::closed: return t >= cue.from && t <= cue.to;
    case Window::open: return t > cue.from && t < cue.to;
    case Window::over: return t > cue.from;
    }
    // Reached only by a Window value outside the three enumerators.
    return false;
}

// Example: at t = 200 both cue7 and cue8 run. timelineState becomes 8 and then 9, and drawSegment
// sees 9.
void runCues(float t) {
    for (const Cue& cue : cues) {
        if (!holds(cue, t)) continue;
        cue.run(t);
        showState.timelineState = cue.state;
    }
}

// [SECTION] Flashes and shared steps

// Two draws on every frame, whatever they give.
void randomFlashes() {
    // True for 10 of the 100 residues, 0 to 9.
    if (vesperine::rand() % 100 < 10) {
        // These calls pass jitter false, so they take no further draws, and a frame's draw count
        // does not depend on which flashes fire.
        drawers().pictureQuad(textureVesperine, 0.2f, fullScreenQuad, false);
        drawers().pictureQuad(textureVesperine2, 0.4f, fullScreenQuad, false);
    }
    // True for residues 41 to 99, 59 of the 100.
    if (vesperine::rand() % 100 + 30 > 70) {
        drawers().pictureQuad(textureVesperine2, 0.4f, fullScreenQuad, false);
        drawers().pictureQuad(textureVesperine2, 0.4f, fullScreenQuad, false);
    }
}

// With pulseStep at its start value of 0.02, each frame removes 0.09. A flash set to 1 by a cue
// therefore reaches the clamp at 0 after about 12 frames.
void flashFade() {
    showState.flashLevel = showState.flashLevel - (showState.pulseStep + 0.07f);
    if (showState.flashLevel < 0.0f) showState.flashLevel = 0.0f;
}

float clockOffset() { return (showState.effectClock - 10.5f) * 0.5f + 1.3f; }

// [SECTION] Segments 1 to 7

void drawSegment1() {
    const TimelineDrawers& d = drawers();
    d.scene(sceneAmorp, showState.frameCounterA, 0, textureCrap, 0.5f);
    // The same scene again with the frame number mirrored about 60.
    d.scene(sceneAmorp, offsetFrame(120, -static_cast<int64_t>(showState.frameCounterA)), 0, textureCrap, 0.5f);
    d.scene(sceneCubes, showState.frameCounterB, 0, texturePave, 0.8f);
    d.maskedPicture(textureNaot2, textureK2Mask, 0.5f, fullScreenQuad, 0.0f, nullptr);
    // The random draw happens while the arguments are built, before the drawer is called, so a
    // run-only frame takes it too and the sequence stays in step with a drawn run.
    d.scrolledPictureBright(textureK2, 1.0f, bandQuad, pulseOffset(0.5f * randomFraction(), 0.8f), "x");
    stepCounter(showState.frameCounterA, -1);
    stepCounter(showState.frameCounterB, -1);
}

void drawSegment2() {
    const TimelineDrawers& d = drawers();
    d.mappedObject(sceneAmorp, showState.frameCounterA, 0.5f);
    d.scene(sceneAmorp, showState.frameCounterA, 0, textureCrap, 0.5f);
    d.scene(sceneAtunne, showState.frameCounterB, 0, textureEye, showState.pulse);
    d.maskedPicture(textureNaot2, textureK2Mask, 1.0f, fullScreenQuad, 0.0f, nullptr);
    d.scrolledPictureBright(textureK2, 1.0f, bandQuad, pulseOffset(0.25f * randomFraction(), 0.8f), "x");
    // Drawn at flashLevel before flashFade lowers it, so the first frame after a cue shows the
    // flash at full strength.
    d.pictureQuad(textureWhitey, showState.flashLevel, fullScreenQuad, false);
    flashFade();
    stepCounter(showState.frameCounterA, -1);
    stepCounter(showState.frameCounterB, -1);
}

void drawSegment3() {
    const TimelineDrawers& d = drawers();
    d.scene(sceneAtunne, showState.frameCounterA, 1, textureEye, 0.9f);
    d.scene(sceneAtunne, showState.frameCounterB, 1, texturePave, 0.5f);
    d.scene(sceneCubes, showState.frameCounterA, 0, textureCrap, 0.5f);
    d.scrolledPictureDim(textureQ, 1.0f, longBandQuad, clockOffset(), "x");
    d.scrolledPictureDim(textureNaot2, 1.5f, longBandQuad, pulseOffset(randomFraction() / 6.0f, 0.5f), "x");
    stepCounter(showState.frameCounterA, -1);
    stepCounter(showState.frameCounterB, +1);
    stepCounter(showState.frameCounterC, -1);
}

void drawSegment4() {
    const TimelineDrawers& d = drawers();
    d.mappedObject(sceneAmorp, showState.frameCounterA, 0.5f);
    d.scene(sceneAtunne, showState.frameCounterA, 0, texturePave, 0.5f);
    d.scene(sceneAtunne, showState.frameCounterB, 1, textureEye, 0.5f);
    d.mappedObject(sceneAmorp, showState.frameCounterC, 0.5f);
    // With jitter, this frame takes three more draws. On a run-only frame, skipPictureQuad takes
    // the same three.
    d.pictureQuad(textureWhitey, showState.flashLevel, fullScreenQuad, true);
    flashFade();
    stepCounter(showState.frameCounterA, -1);
    stepCounter(showState.frameCounterB, -1);
    stepCounter(showState.frameCounterC, +1);
}

void drawSegment5() {
    const TimelineDrawers& d = drawers();
    d.scene(sceneFlow, showState.frameCounterC, 0, textureEye, 1.0f);
    // A second copy 20 frames behind counter C; offsetFrame clamps the result instead of letting
    // it wrap.
    d.scene(sceneFlow, offsetFrame(showState.frameCounterC, -20), 0, textureEye, 1.0f);
    d.scrolledPictureBright(textureK2, 1.0f, bandQuad, pulseOffset(randomFraction() / 6.0f, 0.8f), "x");
    stepCounter(showState.frameCounterC, +1);
}

void drawSegment6() {
    const TimelineDrawers& d = drawers();
    d.scene(sceneAtunne, showState.frameCounterB, 1, texturePave, 0.5f);
    d.scene(sceneAmorp, showState.frameCounterA, 0, textureCrap, 0.5f);
    d.scene(sceneCubes, showState.frameCounterB, 0, textureEye, 0.5f);
    d.mappedObject(sceneAmorp, showState.frameCounterC, 0.5f);
    d.scrolledPictureDim(textureQ, 1.0f, longBandQuad, clockOffset(), "x");
    d.scrolledPictureDim(textureQ, 1.5f, longBandQuad, pulseOffset(randomFraction() / 6.0f, 0.5f), "x");
    stepCounter(showState.frameCounterA, -1);
    stepCounter(showState.frameCounterB, -1);
    stepCounter(showState.frameCounterC, +1);
}

void drawSegment7() {
    const TimelineDrawers& d = drawers();
    d.mappedObject(sceneAmorp, showState.frameCounterB, 0.5f);
    d.scene(sceneFlow, showState.frameCounterA, 0, textureEye, 0.8f);
    d.scene(sceneAtunne, showState.frameCounterB, 0, texturePave, 0.5f);
    d.scene(sceneAtunne, showState.frameCounterB, 1, texturePave, 0.5f);
    d.mappedObject(sceneAmorp, showState.frameCounterC, 0.5f);
    d.pictureQuad(textureWhitey, showState.flashLevel, fullScreenQuad, false);
    flashFade();
    stepCounter(showState.frameCounterA, -1);
    stepCounter(showState.frameCounterB, -1);
    stepCounter(showState.frameCounterC, +1);
}

// Only segment 8 receives demoTime.
void drawSegment(int32_t segment, float t) {
    switch (segment) {
    case 1: drawSegment1(); break;
    case 2: drawSegment2(); break;
    case 3: drawSegment3(); break;
    case 4: drawSegment4(); break;
    case 5: drawSegment5(); break;
    case 6: drawSegment6(); break;
    case 7: drawSegment7(); break;
    case 8: drawSegment8(t); break;
    case 9: drawSegment9(); break;
    case 10: drawSegment10(); break;
    case 11: drawSegment11(); break;
    default: break;  // only the cues write the state, and only values 1 to 11
    }
}

}  // namespace

// [SECTION] The frame procedure

namespace {

// One frame, drawn or only run: the same cues, draws of the random sequence and steps either way.
int timelineFrame(bool drawn) {
    // Set first, so drawers() and any setPerspective inside the cues see this frame's mode.
    drawing = drawn;
    const float t = showState.demoTime;

    if (drawing) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        // The push is matched at the end, so whatever the segments do to the modelview matrix is
        // undone before the next frame.
        glPushMatrix();
        glLoadIdentity();
    }

    // The background layers go down before the cues and the segment, so they sit under everything
    // else. Neither call takes a random draw.
    drawers().pictureQuad(textureVesperine2, 1.0f, fullScreenQuad, false);
    drawers().wobbleLayers(textureEye, 0.6f);

    // Cues run before the segment is chosen, so a cue's counter resets and its new segment take
    // effect in the same frame.
    runCues(t);
    randomFlashes();
    drawSegment(showState.timelineState, t);

    if (drawing) {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }

    // Advances by frame, not by time: at 60 frames a second it rises 0.6 a second.
    showState.effectClock += 0.01f;
    drawing = true;
    // Every frame returns 1.
    return 1;
}

}  // namespace

int drawTimelineFrame() { return timelineFrame(true); }

int runTimelineFrame() { return timelineFrame(false); }

// Loads the projection that the last setPerspective recorded, drawn or not. After a seek past
// cue4, for example, that is 25 degrees.
void catchUpGLState() { loadPerspective(showState.perspectiveAngle); }

// Uses the same table order as runCues, so the last holding cue wins, but it runs no bodies and
// changes no state. t = 96.5 gives 6, and t = 100 gives 0 because no window holds there.
int32_t segmentCuedAt(float t) {
    int32_t segment = 0;
    for (const Cue& cue : cues)
        if (holds(cue, t)) segment = cue.state;
    return segment;
}

int32_t cuedSegment(float t) {
    const int32_t cued = segmentCuedAt(t);
    // With no cue holding, the segment stays the one the show is already in.
    return cued != 0 ? cued : showState.timelineState;
}
