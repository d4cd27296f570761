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

extern float effectClock;  // clock of the picture effects, initially -1.0

void drawPictureQuad(uint32_t texture, float alpha, const Quad& quad, bool jitter);
void drawMaskedPicture(uint32_t picture, uint32_t mask, float alpha, const Quad& quad,
                       float scrollOffset, ScrollAxis axis);
void drawScrolledPictureDim(uint32_t texture, float alpha, const Quad& quad, float scrollOffset,
                            ScrollAxis axis);
void drawScrolledPictureBright(uint32_t texture, float alpha, const Quad& quad, float scrollOffset,
                               ScrollAxis axis);
void drawWobbleLayers(uint32_t texture, float alpha);
