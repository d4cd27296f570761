// Leaving a group of the show's layers out of the picture while the show runs unchanged: the
// hidden passes still run in full (random draws, per-vertex values, camera evaluation, the
// counters and oscillators they feed), with the colour writes masked off around them.
#pragma once

// Points the timeline's drawers at masked copies of the scene passes (drawScene and
// drawMappedObject) and/or of the picture passes (every overlay, the wobble layers and the
// tunnel). hideLayers(false, false) puts the demo's own drawers back.
void hideLayers(bool scenes, bool pictures);

// Points one picture drawer of the timeline, named as its TimelineDrawers member
// ("pictureQuad", "maskedPicture", "scrolledPictureDim" or "scrolledPictureBright"), at its
// masked copy and leaves the others as they are: a picture with those layers missing, for tests
// that must tell such a picture from the real one. False, and nothing changed, for another name.
bool hidePictureDrawer(const char* name);
