// Masked copies of the timeline's drawers, for looking at one group of layers alone.
#include "tools/capture/HiddenLayers.h"

#include "demo/Timeline.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// Colour writes off for the length of one pass. Nothing in the show changes the colour mask,
// so all on is what every pass expects to find and leave behind.
struct MaskedPass {
    // glColorMask affects only colour writes; depth and stencil writes of the hidden pass go on as
    // the drawer sets them.
    MaskedPass() { glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); }
    // Runs when the wrapper returns, so colour writes come back on after the drawer's last call,
    // whichever way it returned.
    ~MaskedPass() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }
    // No copies, so each pass turns the mask off and back on exactly once.
    MaskedPass(const MaskedPass&) = delete;
    MaskedPass& operator=(const MaskedPass&) = delete;
};

// Bound to the demo's own drawers rather than to timelineDrawers: the masked copies below are
// installed into timelineDrawers, so calling through it would call themselves.
const TimelineDrawers& shown = defaultTimelineDrawers;

void hiddenScene(Scene& scene, int32_t frame, int32_t camera, uint32_t texture, float alpha) {
    // Lives to the end of the function, so the whole drawer call runs with colour writes off.
    MaskedPass masked;
    shown.scene(scene, frame, camera, texture, alpha);
}

void hiddenMappedObject(Scene& scene, int32_t frame, float alpha) {
    MaskedPass masked;
    shown.mappedObject(scene, frame, alpha);
}

void hiddenPictureQuad(uint32_t texture, float alpha, const Quad& quad, bool jitter) {
    MaskedPass masked;
    shown.pictureQuad(texture, alpha, quad, jitter);
}

void hiddenMaskedPicture(uint32_t picture, uint32_t mask, float alpha, const Quad& quad, float offset,
                         ScrollAxis axis) {
    MaskedPass masked;
    shown.maskedPicture(picture, mask, alpha, quad, offset, axis);
}

void hiddenScrolledDim(uint32_t texture, float alpha, const Quad& quad, float offset, ScrollAxis axis) {
    MaskedPass masked;
    shown.scrolledPictureDim(texture, alpha, quad, offset, axis);
}

void hiddenScrolledBright(uint32_t texture, float alpha, const Quad& quad, float offset, ScrollAxis axis) {
    MaskedPass masked;
    shown.scrolledPictureBright(texture, alpha, quad, offset, axis);
}

void hiddenWobbleLayers(uint32_t texture, float alpha) {
    MaskedPass masked;
    shown.wobbleLayers(texture, alpha);
}

void hiddenTunnel() {
    MaskedPass masked;
    shown.tunnel();
}

}  // namespace

void hideLayers(bool scenes, bool pictures) {
    // Starts from the defaults on each call, so drawers set by an earlier hideLayers,
    // hidePictureDrawer or scene recorder are dropped; with both flags false nothing else changes.
    timelineDrawers = defaultTimelineDrawers;
    if (scenes) {
        timelineDrawers.scene = hiddenScene;
        timelineDrawers.mappedObject = hiddenMappedObject;
    }
    if (pictures) {
        timelineDrawers.pictureQuad = hiddenPictureQuad;
        timelineDrawers.maskedPicture = hiddenMaskedPicture;
        timelineDrawers.scrolledPictureDim = hiddenScrolledDim;
        timelineDrawers.scrolledPictureBright = hiddenScrolledBright;
        timelineDrawers.wobbleLayers = hiddenWobbleLayers;
        timelineDrawers.tunnel = hiddenTunnel;
    }
}

bool hidePictureDrawer(const char* name) {
    // Unlike hideLayers, this keeps the current drawers and swaps just one, so calls add up: two
    // names hide two layers. wobbleLayers and tunnel have no name here and give false.
    if (std::strcmp(name, "pictureQuad") == 0) timelineDrawers.pictureQuad = hiddenPictureQuad;
    else if (std::strcmp(name, "maskedPicture") == 0) timelineDrawers.maskedPicture = hiddenMaskedPicture;
    else if (std::strcmp(name, "scrolledPictureDim") == 0) timelineDrawers.scrolledPictureDim = hiddenScrolledDim;
    else if (std::strcmp(name, "scrolledPictureBright") == 0) timelineDrawers.scrolledPictureBright = hiddenScrolledBright;
    else return false;
    return true;
}
