// JPEG pictures: decoding with the IJG decompression interface into packed RGB rows (row 0 is
// the top of the picture) and upload into a fixed GL texture number, the decoded pictures kept
// where a lost GL context may need them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Decodes `path` (opened through openDataFile); returns a width x height x 3 buffer the caller
// frees with delete[], or null. `width` and `height` are set to 0 first and to the output size
// once the library knows it, so a file that fails partway (corrupt or truncated data) gives
// null with the size kept; a progressive or other multi-scan file is read whole before that,
// so its failures leave 0 x 0. Greyscale comes out as equal red, green and blue; a picture of any
// other component count than 1 or 3 comes out black and is reported on standard error.
uint8_t* decodeJPEG(const char* path, int32_t& width, int32_t& height);

// Decodes `path` and uploads it as the image of GL texture `textureNumber` (repeat wrap,
// linear filters, no mipmaps); the upload runs even when decoding failed, with no data and
// the size the decoder left. Needs a current GL context.
void loadPictureTexture(const char* path, int32_t textureNumber);

// The pictures of fixed texture numbers, each kept as decoded, so that a GL context that lost its
// textures can have them again without reading a file. One picture is kept per number: loading
// a number again replaces its picture.
class PictureTextures {
public:
    // loadPictureTexture, with the decoded picture (or the failed decode's size) kept.
    void load(const char* path, int32_t textureNumber);
    // Uploads every kept picture again, in the order of their first loads, exactly as load
    // uploaded it. Needs a current GL context.
    void uploadAgain() const;
    // What the kept pixels take, in bytes: width x height x 3 for each picture.
    size_t keptBytes() const;

private:
    struct Kept {
        int32_t textureNumber;
        int32_t width, height;             // as the decoder left them
        std::unique_ptr<uint8_t[]> pixels;  // null when decoding failed
    };
    std::vector<Kept> kept_;
};

// The show's pictures, loaded by startDemo.
extern PictureTextures pictureTextures;

// Row `row` of `buffer` (at byte row x width x 3) receives `width` three-byte pixels unchanged.
void copyRGBRow(const uint8_t* samples, int32_t width, uint8_t* buffer, int32_t row);
// Row `row` of `buffer` receives each of `width` grey samples as red, green and blue.
void copyGreyRow(const uint8_t* samples, int32_t width, uint8_t* buffer, int32_t row);
