// Placeholder until JPEG decoding lands.
#include "gfx/Picture.h"

uint8_t* decodeJPEG(const char*, int32_t& width, int32_t& height) {
    width = height = 0;
    return nullptr;
}
void loadPictureTexture(const char*, int32_t) {}
void copyRGBRow(const uint8_t*, int32_t, uint8_t*, int32_t) {}
void copyGreyRow(const uint8_t*, int32_t, uint8_t*, int32_t) {}
