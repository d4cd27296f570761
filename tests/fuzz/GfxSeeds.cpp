// Writes the seed corpus of the gfx fuzzing harnesses: small TGA pictures of each depth the
// loader knows (and some it does not), or small JPEG files of each kind the decoder meets.
//   gfx_fuzz_seeds tga|jpeg <folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Opens the file for binary writing and prints the system error if that fails. It returns true
// only when every byte was written and fclose succeeded, so an error that shows up only when the
// buffer is flushed still counts. An empty vector gives a zero-byte file.
bool save(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Builds an 18-byte header that is zero except for image type 2 at byte 2, width and height as
// little-endian 16-bit values at bytes 12 to 15, and the depth at byte 16. It then appends
// `dataBytes` filler bytes (i * 37, cut to a byte). `dataBytes` does not depend on the size, so a
// seed can be short or long.
Bytes tga(int width, int height, int depth, size_t dataBytes) {
    Bytes bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<unsigned char>(width);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = static_cast<unsigned char>(depth);
    for (size_t i = 0; i < dataBytes; ++i) bytes.push_back(static_cast<unsigned char>(i * 37));
    return bytes;
}

// 4 x 3 is 12 pixels, so the full seeds carry 36, 48, 24 and 12 bytes. short.tga has 7 bytes where
// 36 are needed, and header.tga is a zero-sized header with no data. The && chain stops at the
// first failed save.
bool writeTgaSeeds(const std::string& folder) {
    const size_t pixels = 4 * 3;
    return save(folder + "/rgb24.tga", tga(4, 3, 24, pixels * 3)) &&
           save(folder + "/rgba32.tga", tga(4, 3, 32, pixels * 4)) &&
           save(folder + "/rgb16.tga", tga(4, 3, 16, pixels * 2)) &&
           save(folder + "/indexed8.tga", tga(4, 3, 8, pixels)) &&
           save(folder + "/short.tga", tga(4, 3, 24, 7)) && save(folder + "/header.tga", tga(0, 0, 24, 0));
}

// Encodes into memory through jpeg_mem_dest, which allocates `out`. The bytes are copied into the
// vector before the compressor is destroyed, and `out` is then released with free. Errors go to
// the standard error manager.
Bytes jpeg(int width, int height, int components, J_COLOR_SPACE space, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // jpeg_set_defaults reads in_color_space, so it must come after the colour space is set.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<size_t>(width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each sample depends on its column and its row, so the rows differ and the data is not
        // flat.
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 11 + cinfo.next_scanline * 5);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// The grey seed is 9 x 7, not a multiple of 8. The progressive seed has several scans, and the
// CMYK seed has four components.
bool writeJpegSeeds(const std::string& folder) {
    return save(folder + "/rgb.jpg", jpeg(16, 8, 3, JCS_RGB, false)) &&
           save(folder + "/grey.jpg", jpeg(9, 7, 1, JCS_GRAYSCALE, false)) &&
           save(folder + "/progressive.jpg", jpeg(24, 16, 3, JCS_RGB, true)) &&
           save(folder + "/cmyk.jpg", jpeg(8, 8, 4, JCS_CMYK, false));
}

}  // namespace

// Help exits with 0, wrong usage with 2, and a failed write with 1.
int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: %s tga|jpeg <folder>\nWrites the seed corpus of the TGA or JPEG fuzzer into <folder>.\n",
                    argv[0]);
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "tga") && std::strcmp(argv[1], "jpeg"))) {
        std::fprintf(stderr, "usage: %s tga|jpeg <folder>\n", argv[0]);
        return 2;
    }
    const bool ok = !std::strcmp(argv[1], "tga") ? writeTgaSeeds(argv[2]) : writeJpegSeeds(argv[2]);
    return ok ? 0 : 1;
}
