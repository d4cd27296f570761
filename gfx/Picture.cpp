// JPEG pictures: one file decoded scanline by scanline with the IJG decompression interface
// into packed RGB rows, then uploaded into a fixed GL texture number (and kept, for
// PictureTextures).
#include "gfx/Picture.h"

#include "base/DataFile.h"

#include <GL/gl.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

// jpeglib.h needs FILE and size_t declared before it, and jerror.h its configuration.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// The error record handed to the library: its standard manager first (the library passes
// error routines a pointer to it), then where a fatal error returns to. Lives on the stack of
// one decodeJPEG call.
struct JpegErrorRecord {
    jpeg_error_mgr manager;
    std::jmp_buf returnPoint;
    void (*defaultEmitMessage)(j_common_ptr, int);
    bool startingDecompress;  // inside jpeg_start_decompress, where multi-scan files are read
};

// Fatal errors: the message is formatted (and shown nowhere), then decoding is abandoned.
[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::longjmp(reinterpret_cast<JpegErrorRecord*>(cinfo->err)->returnPoint, 1);
}

// Whether a warning means picture data was lost: the scan ended before its rows did (a cut or
// damaged file) or its data could not be decoded. The library would fill such rows with grey
// and report success.
bool losesPictureData(int code) {
#if defined(D_ARITH_CODING_SUPPORTED)
    if (code == JWRN_ARITH_BAD_CODE) return true;
#endif
    return code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC;
}

// Whether a file that ended while its scans were being read (a progressive or other multi-scan
// file; jpeg_start_decompress reads all of them) lost scans: the library would decode what
// came and report success. Only a progressive picture whose every coefficient has reached full
// precision is whole, its end marker alone missing.
bool endedBeforeLastScan(j_common_ptr cinfo) {
    const j_decompress_ptr decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (!decoder->progressive_mode || !decoder->coef_bits) return true;
    for (int c = 0; c < decoder->num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (decoder->coef_bits[c][k] != 0) return true;
    return false;
}

// Warnings and traces keep the library's handling, except those that lose picture data, which
// count as fatal. A file that ends right after its last row (no end marker) still decodes.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    const JpegErrorRecord* record = reinterpret_cast<JpegErrorRecord*>(cinfo->err);
    if (level < 0) {
        const int code = cinfo->err->msg_code;
        if (losesPictureData(code) ||
            (code == JWRN_JPEG_EOF && record->startingDecompress && endedBeforeLastScan(cinfo)))
            (*cinfo->err->error_exit)(cinfo);
    }
    record->defaultEmitMessage(cinfo, level);
}

}  // namespace

void copyRGBRow(const uint8_t* samples, int32_t width, uint8_t* buffer, int32_t row) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::memcpy(buffer + static_cast<size_t>(row) * rowBytes, samples, rowBytes);
}

void copyGreyRow(const uint8_t* samples, int32_t width, uint8_t* buffer, int32_t row) {
    uint8_t* out = buffer + static_cast<size_t>(row) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = samples[x];
}

uint8_t* decodeJPEG(const char* path, int32_t& width, int32_t& height) {
    width = 0;
    height = 0;

    FILE* file = openDataFile(path, "rb");
    if (!file) {
        std::fprintf(stderr, "JPEG :\nCan't open %s\n", path);
        return nullptr;
    }

    // Nothing with a destructor may live between setjmp and a longjmp back to it.
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorRecord error;
    uint8_t* volatile pixels = nullptr;

    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.defaultEmitMessage = error.manager.emit_message;
    error.manager.emit_message = jpegEmitMessage;
    error.startingDecompress = false;
    if (setjmp(error.returnPoint)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] pixels;
        std::fclose(file);
        return nullptr;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    error.startingDecompress = true;
    jpeg_start_decompress(&cinfo);
    error.startingDecompress = false;

    // The library caps each side at 65500, so the size fits 64 bits; it may not fit size_t.
    const unsigned long long bytes =
        static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height * 3;
    if (bytes <= static_cast<size_t>(-1)) pixels = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    if (!pixels) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return nullptr;
    }
    width = static_cast<int32_t>(cinfo.output_width);
    height = static_cast<int32_t>(cinfo.output_height);

    const int components = cinfo.output_components;
    if (components != 1 && components != 3) {
        // Rows of other layouts (CMYK and the like) are not copied: the picture stays black.
        std::memset(pixels, 0, static_cast<size_t>(bytes));
        std::fprintf(stderr, "JPEG :\n%d colour components in %s; shown black\n", components, path);
    }

    JSAMPARRAY rowArray = (*cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
        cinfo.output_width * static_cast<JDIMENSION>(components), 1);

    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, rowArray, 1) != 1) {
            // Only a suspending data source returns no row; ours never does. Give up rather
            // than spin on the same scanline.
            jpeg_destroy_decompress(&cinfo);
            delete[] pixels;
            std::fclose(file);
            return nullptr;
        }
        const int32_t row = static_cast<int32_t>(cinfo.output_scanline) - 1;
        if (components == 3)
            copyRGBRow(rowArray[0], width, pixels, row);
        else if (components == 1)
            copyGreyRow(rowArray[0], width, pixels, row);
    }

    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return pixels;
}

namespace {

// The upload of a decoded picture (repeat wrap, linear filters, no mipmaps). It runs also when
// decoding failed: the texture then gets the size the decoder knew (0 x 0 when the file did not
// open) and no data.
void uploadPicture(int32_t textureNumber, int32_t width, int32_t height, const uint8_t* pixels) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureNumber));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void loadPictureTexture(const char* path, int32_t textureNumber) {
    int32_t width, height;
    uint8_t* pixels = decodeJPEG(path, width, height);
    uploadPicture(textureNumber, width, height, pixels);
    delete[] pixels;
}

void PictureTextures::load(const char* path, int32_t textureNumber) {
    int32_t width, height;
    std::unique_ptr<uint8_t[]> pixels(decodeJPEG(path, width, height));
    uploadPicture(textureNumber, width, height, pixels.get());
    for (Kept& kept : kept_) {
        if (kept.textureNumber != textureNumber) continue;
        kept.width = width;
        kept.height = height;
        kept.pixels = std::move(pixels);
        return;
    }
    kept_.push_back(Kept{textureNumber, width, height, std::move(pixels)});
}

void PictureTextures::uploadAgain() const {
    for (const Kept& kept : kept_)
        uploadPicture(kept.textureNumber, kept.width, kept.height, kept.pixels.get());
}

size_t PictureTextures::keptBytes() const {
    size_t bytes = 0;
    for (const Kept& kept : kept_)
        if (kept.pixels) bytes += static_cast<size_t>(kept.width) * static_cast<size_t>(kept.height) * 3;
    return bytes;
}
