// The timeline's late segments 8 to 11: the pulse, field-of-view and spin oscillators, the
// jittering (and in segment 11 randomly zooming) picture of q, and the spinning tunnel.
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "demo/TimelineSegments.h"
#include "scene/Scene.h"

#include <GL/gl.h>

#include <cmath>

namespace timeline {

namespace {

// pulse is never clamped: started above 1 (as cue 1 leaves it) it flips its step every frame.
void pulseStepOnce() {
    showState.pulse = showState.pulse + showState.pulseStep;
    if (showState.pulse < 0.0f || showState.pulse > 1.0f) showState.pulseStep = -showState.pulseStep;
}

void fieldOfViewStepOnce() {
    showState.fieldOfView = showState.fieldOfView + showState.fieldOfViewStep;
    if (showState.fieldOfView <= 30.0f || showState.fieldOfView >= 90.0f) showState.fieldOfViewStep = -showState.fieldOfViewStep;
}

void spinStepOnce() { showState.spinAngle = showState.spinAngle + 2.0f; }

void oscillatorSteps() {
    pulseStepOnce();
    fieldOfViewStepOnce();
    spinStepOnce();
}

// pulse - 0.2 + u, one random draw.
float pulseScrollOffset() { return pulseOffset(randomFraction(), 0.5f); }

// Steps 1 to 3 of segments 9, 10 and 11: the animated perspective and the wide naot2 layers.
void animatedPerspectiveAndBackdrop() {
    setPerspective(showState.fieldOfView);
    drawers().pictureQuad(textureNaot2, 1.0f, wideQuad, false);
    drawers().maskedPicture(textureNaot2, textureQMask, 0.9f, wideQuad, pulseScrollOffset(), "x");
}

const float fixedInsetAlpha = 0.495f;  // 0.5 - 0.05 x 0.1, the inset with w = 0.1

// One square of the tunnel in the plane z = 0, clockwise as seen from the eye.
void tunnelSquare() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glEnd();
}

}  // namespace

void drawTunnel() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureNaot2);
    // Clamped to 1 by the GL: under the additive blend each square adds its texture in full.
    glColor4f(1.0f, 1.0f, 1.0f, 1.3f);

    glMatrixMode(GL_MODELVIEW);
    const float a = 0.01f * showState.spinAngle;  // radians
    for (int ring = 1; ring <= 23; ++ring) {
        const float z = -static_cast<float>(ring);
        const float b = 0.1f * z;
        const float c = (z + 3.0f) / 24.0f;

        glLoadIdentity();
        glTranslatef(c - std::sin(a), -std::cos(a + b), z);
        glRotatef(16.0f * z + showState.spinAngle, 0.0f, 0.0f, 1.0f);
        tunnelSquare();

        glLoadIdentity();
        glTranslatef(c + std::sin(a), std::cos(a + b), z);
        glRotatef(16.0f * z - showState.spinAngle, 0.0f, 0.0f, 1.0f);
        tunnelSquare();
    }

    glDisable(GL_DEPTH_TEST);
}

void drawSegment8(float t) {
    const TimelineDrawers& d = drawers();
    setPerspective(45.0f);
    d.scene(sceneFlow, showState.frameCounterA, 0, textureEye, 0.8f);
    d.scene(sceneAtunne, showState.frameCounterB, 0, texturePave, 0.5f);
    d.scene(sceneAtunne, showState.frameCounterB, 1, texturePave, 0.5f);
    d.mappedObject(sceneAmorp, showState.frameCounterC, 0.5f);
    if (t > 171.5f && t <= 188.0f) d.pictureQuad(textureNaot2, 0.9f, wideQuad, false);
    d.pictureQuad(textureQ, 0.9f, fullScreenQuad, false);
    d.scrolledPictureDim(textureQ, 0.9f, fullScreenQuad, pulseScrollOffset(), "x");
    pulseStepOnce();
    stepCounter(showState.frameCounterA, +1);
    stepCounter(showState.frameCounterB, +1);
    stepCounter(showState.frameCounterC, -1);
}

void drawSegment9() {
    const TimelineDrawers& d = drawers();
    animatedPerspectiveAndBackdrop();
    d.pictureQuad(textureQ, fixedInsetAlpha, insetQuad(0.1f), true);
    // The scenes and the tunnel are seen at 45 degrees; only the overlays above had the sweep.
    setPerspective(45.0f);
    d.scene(sceneFlow, showState.frameCounterA, 0, textureEye, 0.8f);
    d.scene(sceneAtunne, showState.frameCounterB, 1, texturePave, 0.5f);
    d.mappedObject(sceneAmorp, showState.frameCounterC, 0.5f);
    d.tunnel();
    oscillatorSteps();
    stepCounter(showState.frameCounterA, +1);
    stepCounter(showState.frameCounterB, +1);
    stepCounter(showState.frameCounterC, -1);
}

void drawSegment10() {
    const TimelineDrawers& d = drawers();
    animatedPerspectiveAndBackdrop();
    d.pictureQuad(textureQ, fixedInsetAlpha, insetQuad(0.1f), true);
    // Here the scenes zoom with the sweeping field of view; the counters stand still.
    d.scene(sceneFlow, showState.frameCounterA, 0, textureEye, 0.8f);
    d.scene(sceneAtunne, showState.frameCounterB, 0, texturePave, 0.5f);
    d.scene(sceneAtunne, showState.frameCounterB, 1, texturePave, 0.5f);
    d.mappedObject(sceneAmorp, showState.frameCounterC, 0.5f);
    setPerspective(45.0f);
    oscillatorSteps();
}

void drawSegment11() {
    const TimelineDrawers& d = drawers();
    animatedPerspectiveAndBackdrop();
    const float v = randomFraction();
    if (v > 0.3f) {
        d.pictureQuad(textureQ, fixedInsetAlpha, insetQuad(0.1f), true);
    } else {
        const float w = randomFraction() + 0.1f;
        d.pictureQuad(textureQ, 0.5f - 0.05f * w, insetQuad(w), true);
    }
    d.scene(sceneFlow, showState.frameCounterA, 0, textureEye, 0.8f);
    d.scene(sceneAtunne, showState.frameCounterA, 0, texturePave, 0.5f);
    if (v >= 0.4f && v < 0.6f) d.scene(sceneAtunne, showState.frameCounterA, 1, textureEye, 0.5f);
    d.scene(sceneCubes, showState.frameCounterA, 0, texturePave, 0.5f);
    setPerspective(45.0f);
    oscillatorSteps();
    stepCounter(showState.frameCounterA, -1);
}

}  // namespace timeline
