// PNG writing through libpng, into a side file renamed into place once complete.
#include "tools/capture/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// Fatal libpng errors land here: the message goes into the string encode passed as its error
// pointer, then control jumps back to encode's setjmp.
void pngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Warnings are dropped, and libpng goes on writing.
void pngWarning(png_structp, png_const_charp) {}

// libpng unwinds with longjmp: this function keeps no object with a destructor alive across
// the calls that may jump.
bool encode(FILE* file, const uint8_t* rgb, int width, int height, int level, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngError, pngWarning);
    // No struct means no message either, which writePng reports as out of memory.
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when pngError jumps back, so any later libpng failure cleans up here
    // and returns false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + stride * static_cast<std::size_t>(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* rgb, int width, int height, int level,
              std::string* error) {
    const std::string partial = path + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        *error = "can't write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string pngMessage;
    bool ok = encode(file, rgb, width, height, level, &pngMessage);
    // encode fails with no message only when a libpng struct could not be created.
    if (!ok && pngMessage.empty()) pngMessage = "out of memory";
    if (ok && std::fflush(file) != 0) {
        ok = false;
        pngMessage = std::strerror(errno);
    }
    // fclose always runs, but its error replaces the message only when nothing failed before, so
    // the first cause is the one reported.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        pngMessage = std::strerror(errno);
    }
    // The rename happens only after the file is complete, flushed and closed, so path holds either
    // the new PNG or whatever was there before.
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        ok = false;
        pngMessage = std::strerror(errno);
    }
    if (!ok) {
        // Any failure removes the side file.
        std::remove(partial.c_str());
        *error = "can't write " + path + ": " + pngMessage;
    }
    return ok;
}
