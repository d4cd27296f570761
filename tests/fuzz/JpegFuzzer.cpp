// Fuzzes the JPEG decoder and picture upload: any bytes as data\f.jpg, decoded and uploaded
// to a real offscreen GL context.
#include "gfx/Picture.h"
#include "tests/fuzz/GfxFuzzSupport.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct HeaderError {
    jpeg_error_mgr manager;
    std::jmp_buf returnPoint;
};

[[noreturn]] void headerErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<HeaderError*>(cinfo->err)->returnPoint, 1);
}

void noMessages(j_common_ptr, int) {}

// Pictures above 4 million pixels are skipped: a small file may announce a huge picture, and
// the decoder then asks for its whole buffer, which libFuzzer's allocation limit reports
// even though nothing is wrong.
bool smallEnough(const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    HeaderError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = headerErrorExit;
    error.manager.emit_message = noMessages;
    if (setjmp(error.returnPoint)) {
        jpeg_destroy_decompress(&cinfo);
        return true;  // the decoder will fail the same way before allocating anything
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool small = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height <= 4000000;
    jpeg_destroy_decompress(&cinfo);
    return small;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv, "data");
    fuzzsupport::makeGLCurrent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !smallEnough(data, size)) return 0;
    fuzzsupport::writeFile("data/f.jpg", data, size);
    loadPictureTexture("data\\f.jpg", 101);
    return 0;
}
