// Placeholder until the renderers land.
#include "scene/Render.h"

void drawScene(Scene&, int32_t, int32_t, uint32_t, float) {}
void drawMappedObject(Scene&, int32_t, float) {}
