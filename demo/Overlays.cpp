// The five picture overlays. Each one saves the projection, draws textured quads in a 0..1
// screen space (origin bottom left) and puts back every matrix it touched, leaving the
// modelview matrix selected and unchanged.
#include "demo/Overlays.h"

#include "base/Globals.h"
#include "demo/ShowState.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float greyPicture = 0.7f;
constexpr float greyMask = 0.9f;
constexpr float greyDim = 0.3f;
constexpr float greyBright = 0.8f;
constexpr float greyWobble = 0.75f;

// A fraction in [0, 1] from the shared random sequence; consumes one value.
float randomFraction() { return static_cast<float>(vesperine::rand()) / 32767.0f; }

// Saves the projection and replaces it by the 0..1 orthographic screen space; the projection
// matrix stays selected.
void beginScreenSpace() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 0.0, 1.0);
}

// Puts the projection back and selects the modelview matrix.
void endScreenSpace() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void bindPicture(uint32_t texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Saves the texture matrix and sets it to a translation by `offset` along `axis` ("x", "y" or
// "z"); any other axis, or none, leaves the identity.
void beginScroll(float offset, ScrollAxis axis) {
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    if (axis != nullptr) {
        if (std::strcmp(axis, "x") == 0)
            glTranslatef(offset, 0.0f, 0.0f);
        else if (std::strcmp(axis, "y") == 0)
            glTranslatef(0.0f, offset, 0.0f);
        else if (std::strcmp(axis, "z") == 0)
            glTranslatef(0.0f, 0.0f, offset);
    }
}

void endScroll() {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
}

// One quad: corners 1 to 4 take texture coordinates (0,0) (1,0) (1,1) (0,1), the colour is set
// once before them.
void drawQuad(const Quad& quad, float grey, float alpha) {
    static const GLfloat texCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    glBegin(GL_QUADS);
    glColor4f(grey, grey, grey, alpha);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(texCoords[i][0], texCoords[i][1]);
        glVertex2f(quad.corner[i].x, quad.corner[i].y);
    }
    glEnd();
}

// The jitter's stretch: three draws of the shared random sequence, in this order.
struct Stretch {
    float u1, u2, u3;
};
Stretch drawStretch() {
    Stretch stretch;
    stretch.u1 = randomFraction();
    stretch.u2 = randomFraction();
    stretch.u3 = randomFraction();
    return stretch;
}

void drawScrolledPicture(uint32_t texture, float grey, float alpha, const Quad& quad,
                         float scrollOffset, ScrollAxis axis) {
    beginScreenSpace();
    glDisable(GL_DEPTH_TEST);
    bindPicture(texture);
    beginScroll(scrollOffset, axis);
    drawQuad(quad, grey, alpha);  // the standing additive blend function applies
    endScroll();
    endScreenSpace();
}

}  // namespace

void drawPictureQuad(uint32_t texture, float alpha, const Quad& quad, bool jitter) {
    beginScreenSpace();
    glDisable(GL_DEPTH_TEST);
    bindPicture(texture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (jitter) {
        // The stretch is taken from the bottom-left corner of the screen.
        const Stretch s = drawStretch();
        glScalef(1.0f + 0.05f * s.u3, 1.0f + 0.1f * s.u2, 1.0f + 0.1f * s.u1);
    }
    drawQuad(quad, greyPicture, alpha);
    endScreenSpace();
}

void skipPictureQuad(uint32_t, float, const Quad&, bool jitter) {
    if (jitter) drawStretch();
}

void drawMaskedPicture(uint32_t picture, uint32_t mask, float alpha, const Quad& quad,
                       float scrollOffset, ScrollAxis axis) {
    beginScreenSpace();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);

    // First the frame is multiplied by the mask, then the picture is added; the alpha takes no
    // part in either blend function.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, mask);
    beginScroll(scrollOffset, axis);
    drawQuad(quad, greyMask, alpha);

    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, picture);
    drawQuad(quad, greyPicture, alpha);

    endScroll();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    endScreenSpace();
}

void drawScrolledPictureDim(uint32_t texture, float alpha, const Quad& quad, float scrollOffset,
                            ScrollAxis axis) {
    drawScrolledPicture(texture, greyDim, alpha, quad, scrollOffset, axis);
}

void drawScrolledPictureBright(uint32_t texture, float alpha, const Quad& quad, float scrollOffset,
                               ScrollAxis axis) {
    drawScrolledPicture(texture, greyBright, alpha, quad, scrollOffset, axis);
}

void drawWobbleLayers(uint32_t texture, float alpha) {
    // Window size e swings between -0.4 and 2.0; f and g pan its corner on two sine waves.
    const double c = showState.effectClock;
    const double e = 0.8 + 1.2 * std::sin(c * 0.8333333333333334);
    const double f = 0.5 * (1.0 - e) * std::cos(c * 0.37037037037037035);
    const double g = 0.5 * (1.0 - e) * std::sin(c * 0.5882352941176471);

    beginScreenSpace();  // the depth test is left as the caller has it
    bindPicture(texture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int k = 1; k <= 3; ++k) {
        // Each layer shows a window of width and height e - k: mirrored while that is negative.
        glColor4f(greyWobble, greyWobble, greyWobble, alpha);
        glTexCoord2d(f, g);
        glVertex2f(0.0f, 1.0f);
        glTexCoord2d(e + f - k, g);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2d(e + f - k, e + g - k);
        glVertex2f(1.0f, 0.0f);
        glTexCoord2d(f, e + g - k);
        glVertex2f(0.0f, 0.0f);
    }
    glEnd();
    endScreenSpace();
}
