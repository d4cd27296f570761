// 2D overlays: textured quads in a screen space from 0 to 1 (origin bottom left), added to the
// frame or multiplied through a mask, with jitter, texture scroll or zooming layers. Each one
// leaves the projection, texture and modelview matrices as it found them.
#pragma once

#include <cstdint>

struct ScreenPoint {
    float x, y;
};

// A quad: corners 1 to 4 in drawing order, receiving texture coordinates (0,0) (1,0) (1,1) (0,1).
struct Quad {
    ScreenPoint corner[4];
};

// The scroll axis: "x", "y", "z" or none (nullptr).
using ScrollAxis = const char*;

// All five need a current GL context and leave the modelview matrix selected. Culling stays as
// the caller has it, so a counter-clockwise quad does not show.

// Adds alpha x 0.7 x the picture over the quad (blend function source alpha, one). With
// `jitter`, three values of the shared random sequence stretch the quad from the bottom-left
// of the screen by up to 5 % in width and 10 % in height; without it none is drawn.
void drawPictureQuad(uint32_t texture, float alpha, const Quad& quad, bool jitter);
// What drawPictureQuad leaves behind besides its picture, with no GL call: with `jitter`, the
// same three draws of the shared random sequence. A step that is only run calls it instead.
void skipPictureQuad(uint32_t texture, float alpha, const Quad& quad, bool jitter);
// Multiplies the frame under the quad by 0.9 x the mask, then adds 0.7 x the picture; both
// passes share the scroll. `alpha` takes no part. Leaves the blend function at source alpha, one.
void drawMaskedPicture(uint32_t picture, uint32_t mask, float alpha, const Quad& quad,
                       float scrollOffset, ScrollAxis axis);
// Adds alpha x 0.3 (dim) or 0.8 (bright) x the picture, scrolled, under the current blend
// function.
void drawScrolledPictureDim(uint32_t texture, float alpha, const Quad& quad, float scrollOffset,
                            ScrollAxis axis);
void drawScrolledPictureBright(uint32_t texture, float alpha, const Quad& quad, float scrollOffset,
                               ScrollAxis axis);
// Adds three full-screen layers of alpha x 0.75 x the picture, each a window of the repeating
// picture sized and panned by effectClock. Leaves the depth test as it is.
void drawWobbleLayers(uint32_t texture, float alpha);
