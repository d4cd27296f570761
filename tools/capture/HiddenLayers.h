// Leaving a group of the show's layers out of the picture while the show runs unchanged: the
// hidden passes still run in full (random draws, per-vertex values, camera evaluation, the
// counters and oscillators they feed), with the colour writes masked off around them.
#pragma once

// Points the timeline's drawers at masked copies of the scene passes (drawScene and
// drawMappedObject) and/or of the picture passes (every overlay, the wobble layers and the
// tunnel). hideLayers(false, false) puts the demo's own drawers back.
void hideLayers(bool scenes, bool pictures);
