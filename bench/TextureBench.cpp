// Start-up cost of the textures on offscreen GL: TGA pictures loaded through the registry
// (24-bit as stored, 32-bit converted) and a 1024 x 768 JPEG decoded and uploaded
// (run: bench/bench_textures [rounds]).
#include "gfx/Picture.h"
#include "gfx/TextureRegistry.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Returns a double in milliseconds, so sub-millisecond timings keep their fraction.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Builds an uncompressed true-colour TGA in memory: an 18-byte header that is zero apart from the
// type byte, the little-endian width and height and the bit depth, then width × height × depth / 8
// pixel bytes in a deterministic pattern.
std::string tgaFile(int width, int height, int depth) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    const size_t data = static_cast<size_t>(width) * height * (depth / 8);
    for (size_t i = 0; i < data; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 1024));
    return bytes;
}

// Any failure to open the output ends the whole benchmark with status 1.
void writeJpeg(const std::string& path, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::exit(1);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the size and colour space are set before it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        for (int x = 0; x < width; ++x) {
            // Each channel is truncated to a byte; for example x = 300 and y = 5 give 300 ^ 5 =
            // 297, which is stored as 41.
            row[x * 3] = static_cast<unsigned char>(x ^ y);
            row[x * 3 + 1] = static_cast<unsigned char>(x + y);
            row[x * 3 + 2] = static_cast<unsigned char>(x * y >> 4);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// Milliseconds per picture for sixteen 256 x 256 pictures of `depth` bits (the whole 4 MiB
// budget), each round through a fresh registry.
double registryLoad(TempDir& dir, int depth, int rounds) {
    for (int i = 0; i < 16; ++i)
        dir.write("gfx/d" + std::to_string(depth) + "_" + std::to_string(i) + ".tga", tgaFile(256, 256, depth));
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        TextureRegistry registry;
        // Sixteen 32-bit pictures of 256 x 256 take 16 × 262144 = 4194304 bytes, which is exactly
        // this pool; the 24-bit run uses the same size.
        registry.initPool(4194304);
        // The clock starts after the registry is set up, so only the sixteen getTexture calls are
        // timed.
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 16; ++i) {
            const std::string name = "d" + std::to_string(depth) + "_" + std::to_string(i) + ".tga";
            if (!registry.getTexture(name.c_str())) std::exit(1);
        }
        total += millisecondsSince(start);
    }
    // Dividing by rounds × 16 gives the time per picture; the 16.0 keeps the division in floating
    // point.
    return total / (rounds * 16.0);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a non-numeric argument, so such an argument reaches the usage message along
    // with negative counts.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [rounds]\n", argv[0]);
        return 2;
    }
    TestGLContext gl;
    if (!gl.ok()) {
        std::fprintf(stderr, "no offscreen GL context\n");
        return 1;
    }
    TempDir dir;
    // The relative names given to the registry and the picture loader resolve against the
    // temporary directory.
    ScopedWorkingDirectory cwd(dir.path());

    std::printf("TGA 256x256 24-bit via registry: %.3f ms per picture\n", registryLoad(dir, 24, rounds));
    std::printf("TGA 256x256 32-bit via registry: %.3f ms per picture\n", registryLoad(dir, 32, rounds));

    writeJpeg(dir.file("data/layer.jpg"), 1024, 768);
    double decode = 0, upload = 0;
    for (int r = 0; r < rounds; ++r) {
        int32_t width, height;
        Clock::time_point start = Clock::now();
        // Only the decode is timed here; the buffer belongs to the caller and is released with
        // delete[] before the upload step.
        uint8_t* pixels = decodeJPEG("data\\layer.jpg", width, height);
        decode += millisecondsSince(start);
        if (!pixels) return 1;
        delete[] pixels;
        start = Clock::now();
        loadPictureTexture("data\\layer.jpg", 101);
        upload += millisecondsSince(start);
    }
    std::printf("JPEG 1024x768 decode:            %.3f ms\n", decode / rounds);
    std::printf("JPEG 1024x768 decode + upload:   %.3f ms\n", upload / rounds);
    return 0;
}
