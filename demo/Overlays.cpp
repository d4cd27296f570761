// Placeholder until the overlays land.
#include "demo/Overlays.h"

float effectClock = -1.0f;

void drawPictureQuad(uint32_t, float, const Quad&, bool) {}
void drawMaskedPicture(uint32_t, uint32_t, float, const Quad&, float, ScrollAxis) {}
void drawScrolledPictureDim(uint32_t, float, const Quad&, float, ScrollAxis) {}
void drawScrolledPictureBright(uint32_t, float, const Quad&, float, ScrollAxis) {}
void drawWobbleLayers(uint32_t, float) {}
