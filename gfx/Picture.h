// JPEG pictures: decoding with the IJG decompression interface into packed RGB rows (row 0 is
// the top of the picture) and upload into a fixed GL texture number.
#pragma once

#include <cstdint>

// Decodes `path`; returns a width x height x 3 buffer the caller frees with delete[], or null.
// `width` and `height` are set to 0 first and to the output size once the library knows it.
uint8_t* decodeJPEG(const char* path, int32_t& width, int32_t& height);

// Decodes `path` and uploads it as the image of GL texture `textureNumber`; the upload runs
// even when decoding failed. Needs a current GL context.
void loadPictureTexture(const char* path, int32_t textureNumber);

void copyRGBRow(const uint8_t* samples, int32_t width, uint8_t* buffer, int32_t row);
void copyGreyRow(const uint8_t* samples, int32_t width, uint8_t* buffer, int32_t row);
