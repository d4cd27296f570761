// Placeholder registry that loads nothing, until the TGA loader lands.
#include "gfx/TextureRegistry.h"

TextureRegistry::~TextureRegistry() {}
void TextureRegistry::initPool(int32_t) {}
TextureSlot* TextureRegistry::getTexture(const char*) { return nullptr; }
const char* TextureRegistry::texturePath(const char* name) { return name; }
int32_t TextureRegistry::loadTGA(const char*, TextureSlot*, int32_t) { return 1; }
