// JPEG decoding and picture upload: files made here with libjpeg's compression side, decoded
// through decodeJPEG and uploaded into real GL texture objects (offscreen GL).
#include "gfx/Picture.h"

#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// How the coded picture is split into scans.
enum class Scans {
    single,       // baseline: one interleaved scan
    progressive,  // the library's standard progression, ten scans for colour
    perComponent, // sequential, one scan for each colour component
};

// Writes a JPEG at full quality without chroma subsampling. `pixels` holds
// width x height x components samples, top row first.
void writeJpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE space,
               const Bytes& pixels, Scans scans = Scans::single) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_scan_info perComponent[MAX_COMPONENTS] = {};
    if (scans == Scans::progressive) jpeg_simple_progression(&cinfo);
    if (scans == Scans::perComponent) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            perComponent[c].comps_in_scan = 1;
            perComponent[c].component_index[0] = c;
            perComponent[c].Se = 63;
        }
        cinfo.scan_info = perComponent;
        cinfo.num_scans = cinfo.num_components;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[cinfo.next_scanline * static_cast<size_t>(width) * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 16 x 32 colour picture: the top 16 rows red, the bottom 16 rows blue.
Bytes redOverBlue() {
    Bytes pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            pixels.push_back(y < 16 ? 255 : 0);
            pixels.push_back(0);
            pixels.push_back(y < 16 ? 0 : 255);
        }
    return pixels;
}

// A 64 x 48 colour picture of noise, so most of the file is scan data.
Bytes noise() {
    Bytes pixels(64 * 48 * 3);
    uint32_t state = 12345;
    for (uint8_t& p : pixels) {
        state = state * 1103515245u + 12345u;
        p = static_cast<uint8_t>(state >> 16);
    }
    return pixels;
}

// The file cut halfway through its scan data (after the start-of-scan header).
std::string cutInsideScan(const std::string& whole) {
    const size_t scan = whole.find("\xff\xda");
    EXPECT_NE(scan, std::string::npos);
    return whole.substr(0, scan + (whole.size() - scan) / 2);
}

// The file cut right before the start of its second scan: the first scan is whole.
std::string cutBeforeSecondScan(const std::string& whole) {
    const size_t second = whole.find("\xff\xda", whole.find("\xff\xda") + 2);
    EXPECT_NE(second, std::string::npos);
    return whole.substr(0, second);
}

// Checks one decoded pixel against an expected colour, allowing for the lossy coding.
// The bound texture repeats both ways and filters linearly both ways, as a picture's must.
void expectRepeatedAndLinear() {
    const GLenum names[] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER};
    const GLint wanted[] = {GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR};
    for (int i = 0; i < 4; ++i) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &value);
        EXPECT_EQ(value, wanted[i]) << "parameter 0x" << std::hex << names[i];
    }
}

void expectPixel(const uint8_t* buffer, int width, int x, int y, int r, int g, int b) {
    const uint8_t* p = buffer + (static_cast<size_t>(y) * width + x) * 3;
    EXPECT_NEAR(p[0], r, 8) << x << "," << y;
    EXPECT_NEAR(p[1], g, 8) << x << "," << y;
    EXPECT_NEAR(p[2], b, 8) << x << "," << y;
}

class PictureTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedWorkingDirectory cwd{dir.path()};
};

TEST(PictureRows, CopiesLandInTheirRowOnly) {
    Bytes buffer(2 * 2 * 3, 0xee);
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    copyRGBRow(rgb, 2, buffer.data(), 1);
    EXPECT_EQ(buffer, (Bytes{0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 1, 2, 3, 4, 5, 6}));

    const uint8_t grey[] = {7, 9};
    copyGreyRow(grey, 2, buffer.data(), 0);
    EXPECT_EQ(buffer, (Bytes{7, 7, 7, 9, 9, 9, 1, 2, 3, 4, 5, 6}));
}

TEST_F(PictureTest, ColourFileDecodesTopRowFirst) {
    writeJpeg(dir.file("data/colour.jpg"), 16, 32, 3, JCS_RGB, redOverBlue());

    int32_t width = -1, height = -1;
    uint8_t* pixels = decodeJPEG("data\\colour.jpg", width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 32);
    expectPixel(pixels, width, 8, 0, 255, 0, 0);
    expectPixel(pixels, width, 3, 10, 255, 0, 0);
    expectPixel(pixels, width, 8, 31, 0, 0, 255);
    delete[] pixels;
}

TEST_F(PictureTest, GreyscaleFileDecodesToEqualRedGreenBlue) {
    Bytes grey;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) grey.push_back(static_cast<uint8_t>(y * 16));
    writeJpeg(dir.file("data/grey.jpg"), 8, 16, 1, JCS_GRAYSCALE, grey);

    int32_t width = 0, height = 0;
    uint8_t* pixels = decodeJPEG("data\\grey.jpg", width, height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 16);
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(pixels[i * 3], pixels[i * 3 + 1]) << i;
        ASSERT_EQ(pixels[i * 3], pixels[i * 3 + 2]) << i;
    }
    EXPECT_NEAR(pixels[0], 0, 8);
    EXPECT_NEAR(pixels[15 * 8 * 3], 240, 8);
    delete[] pixels;
}

TEST_F(PictureTest, FourComponentFileComesOutBlackAndIsReported) {
    writeJpeg(dir.file("data/cmyk.jpg"), 8, 8, 4, JCS_CMYK, Bytes(8 * 8 * 4, 200));

    int32_t width = 0, height = 0;
    ::testing::internal::CaptureStderr();
    uint8_t* pixels = decodeJPEG("data\\cmyk.jpg", width, height);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(Bytes(pixels, pixels + 8 * 8 * 3), Bytes(8 * 8 * 3, 0));
    EXPECT_NE(err.find("4 colour components in data\\cmyk.jpg"), std::string::npos) << err;
    delete[] pixels;
}

TEST_F(PictureTest, DamagedFilesGiveNullWithTheSizeKnownAtTheTime) {
    writeJpeg(dir.file("data/whole.jpg"), 64, 48, 3, JCS_RGB, noise());
    const std::string whole = readFile(dir.file("data/whole.jpg"));
    // Cut inside the scan data: the size is known, the rows are not all there. (The library
    // alone would pad the rest with grey and call the picture whole.)
    dir.write("data/cut.jpg", cutInsideScan(whole));
    // A second frame header after the scan is an error the library finds at the very end.
    dir.write("data/twoframes.jpg",
              whole.substr(0, whole.size() - 2) + std::string("\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13) +
                  "\xff\xd9");
    // Cut in the headers, or not a JPEG at all: the size is never known.
    dir.write("data/header.jpg", whole.substr(0, 40));
    dir.write("data/text.jpg", "not a picture");
    dir.write("data/empty.jpg", "");

    // Only the end marker missing: every row is there, so the picture decodes.
    dir.write("data/noend.jpg", whole.substr(0, whole.size() - 2));

    // Files of several scans are read whole before the first row comes out; one that ends
    // after a complete scan has lost the others (the library alone would show what came).
    writeJpeg(dir.file("data/progressive.jpg"), 64, 48, 3, JCS_RGB, noise(), Scans::progressive);
    writeJpeg(dir.file("data/components.jpg"), 64, 48, 3, JCS_RGB, noise(), Scans::perComponent);
    const std::string progressive = readFile(dir.file("data/progressive.jpg"));
    const std::string components = readFile(dir.file("data/components.jpg"));
    dir.write("data/progressive-cut.jpg", cutBeforeSecondScan(progressive));
    dir.write("data/progressive-noend.jpg", progressive.substr(0, progressive.size() - 2));
    dir.write("data/components-cut.jpg", cutBeforeSecondScan(components));

    const struct {
        const char* path;
        bool decodes;
        int32_t width, height;
    } cases[] = {
        {"data\\cut.jpg", false, 64, 48},   {"data\\twoframes.jpg", false, 64, 48},
        {"data\\header.jpg", false, 0, 0},  {"data\\text.jpg", false, 0, 0},
        {"data\\empty.jpg", false, 0, 0},   {"data\\noend.jpg", true, 64, 48},
        {"data\\progressive.jpg", true, 64, 48},
        {"data\\progressive-cut.jpg", false, 0, 0},
        {"data\\progressive-noend.jpg", true, 64, 48},
        {"data\\components.jpg", true, 64, 48},
        {"data\\components-cut.jpg", false, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t width = -1, height = -1;
        ::testing::internal::CaptureStderr();
        uint8_t* pixels = decodeJPEG(c.path, width, height);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(pixels != nullptr, c.decodes) << c.path;
        EXPECT_EQ(width, c.width) << c.path;
        EXPECT_EQ(height, c.height) << c.path;
        delete[] pixels;
    }
}

TEST_F(PictureTest, MissingFileIsReportedAndGivesNothing) {
    int32_t width = -1, height = -1;
    ::testing::internal::CaptureStderr();
    uint8_t* pixels = decodeJPEG("data\\missing.jpg", width, height);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "JPEG :\nCan't open data\\missing.jpg\n");
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

class PictureTextureTest : public PictureTest {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    void textureSize(int32_t number, GLint& width, GLint& height) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(number));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    }

    TestGLContext gl;
};

TEST_F(PictureTextureTest, UploadsTheDecodedPictureUnderItsNumber) {
    writeJpeg(dir.file("data/colour.jpg"), 16, 32, 3, JCS_RGB, redOverBlue());
    // A registry texture already under the number is replaced.
    const uint8_t old[3] = {1, 2, 3};
    glBindTexture(GL_TEXTURE_2D, 101);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, old);
    glBindTexture(GL_TEXTURE_2D, 0);

    loadPictureTexture("data\\colour.jpg", 101);

    GLint width = 0, height = 0;
    textureSize(101, width, height);
    ASSERT_EQ(width, 16);
    ASSERT_EQ(height, 32);
    Bytes texels(16 * 32 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // Buffer row 0 is texture row t = 0.
    expectPixel(texels.data(), 16, 8, 0, 255, 0, 0);
    expectPixel(texels.data(), 16, 8, 31, 0, 0, 255);

    expectRepeatedAndLinear();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PictureTextureTest, FailedDecodesStillUploadTheSizeTheyKnew) {
    writeJpeg(dir.file("data/whole.jpg"), 64, 48, 3, JCS_RGB, noise());
    dir.write("data/cut.jpg", cutInsideScan(readFile(dir.file("data/whole.jpg"))));

    ::testing::internal::CaptureStderr();
    loadPictureTexture("data\\missing.jpg", 1151);
    loadPictureTexture("data\\cut.jpg", 1144);
    ::testing::internal::GetCapturedStderr();

    GLint width = -1, height = -1;
    textureSize(1151, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    textureSize(1144, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

// A GL context that lost its textures gets the pictures back without a file being read: into a
// new context, each number's kept picture goes up as load put it (the failed decode's size too),
// and a number loaded again keeps only its later picture.
TEST_F(PictureTextureTest, KeptPicturesGoUpAgainIntoANewContextWithoutTheFiles) {
    writeJpeg(dir.file("data/colour.jpg"), 16, 32, 3, JCS_RGB, redOverBlue());
    writeJpeg(dir.file("data/whole.jpg"), 64, 48, 3, JCS_RGB, noise());
    dir.write("data/cut.jpg", cutInsideScan(readFile(dir.file("data/whole.jpg"))));
    PictureTextures pictures;
    ::testing::internal::CaptureStderr();
    pictures.load("data\\whole.jpg", 101);
    pictures.load("data\\cut.jpg", 1144);
    pictures.load("data\\colour.jpg", 101);  // replaces the first
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pictures.keptBytes(), size_t{16 * 32 * 3});
    Bytes texels(16 * 32 * 3);
    glBindTexture(GL_TEXTURE_2D, 101);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    for (const char* path : {"data/colour.jpg", "data/whole.jpg", "data/cut.jpg"}) std::remove(dir.file(path).c_str());

    TestGLContext fresh;  // current from here on, with no texture of the old one
    ASSERT_TRUE(fresh.ok());
    pictures.uploadAgain();
    GLint width = 0, height = 0;
    textureSize(101, width, height);
    ASSERT_EQ(width, 16);
    ASSERT_EQ(height, 32);
    Bytes again(texels.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, again.data());
    EXPECT_EQ(again, texels);
    expectRepeatedAndLinear();
    textureSize(1144, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
