// Float RGB pictures, noise and file writers for the content generators.
#include "content/common/Image.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

Image::Image(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height) {}

size_t Image::index(int x, int y) const {
    // C++ % keeps the sign of x, so the second modulo folds negatives: x = -1 with width 256 gives
    // -1, then 255. Width and height must be positive, since they are divisors.
    x = ((x % width_) + width_) % width_;
    y = ((y % height_) + height_) % height_;
    return size_t(y) * width_ + x;
}

void Image::add(int x, int y, Colour c) {
    Colour& p = pixels_[index(x, y)];
    p = p + c;
}

Colour Image::sample(float x, float y) const {
    // floor rather than truncation splits negative coordinates correctly: x = -0.25 gives x0 = -1
    // and tx = 0.75, and get wraps -1 to the last column.
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float tx = x - fx, ty = y - fy;
    Colour a = mix(get(x0, y0), get(x0 + 1, y0), tx);
    Colour b = mix(get(x0, y0 + 1), get(x0 + 1, y0 + 1), tx);
    return mix(a, b, ty);
}

void Image::fill(Colour c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Image::blur(int radius, int passes) {
    if (radius < 1) return;
    std::vector<Colour> line;
    // Each pass is a box of 2r + 1 pixels, run over the rows and then over the columns; repeated
    // boxes approach a Gaussian.
    float k = 1.0f / float(2 * radius + 1);
    for (int pass = 0; pass < passes; ++pass) {
        line.resize(size_t(width_));
        for (int y = 0; y < height_; ++y) {
            Colour sum;
            for (int i = -radius; i <= radius; ++i) sum = sum + get(i, y);
            for (int x = 0; x < width_; ++x) {
                // Results go into line, not back into the picture, because writing in place would
                // feed blurred values into the sums still to come.
                line[size_t(x)] = sum * k;
                // Slides the window one step: the pixel at x + r + 1 enters and the one at x - r
                // leaves. With r = 2, the window moves from x-2..x+2 to x-1..x+3.
                sum = sum + get(x + radius + 1, y) + get(x - radius, y) * -1.0f;
            }
            for (int x = 0; x < width_; ++x) set(x, y, line[size_t(x)]);
        }
        line.resize(size_t(height_));
        for (int x = 0; x < width_; ++x) {
            Colour sum;
            for (int i = -radius; i <= radius; ++i) sum = sum + get(x, i);
            for (int y = 0; y < height_; ++y) {
                line[size_t(y)] = sum * k;
                sum = sum + get(x, y + radius + 1) + get(x, y - radius) * -1.0f;
            }
            for (int y = 0; y < height_; ++y) set(x, y, line[size_t(y)]);
        }
    }
}

void Image::addImage(const Image& other, float weight) {
    // Pairs pixels by index up to the shorter of the two buffers.
    for (size_t i = 0; i < pixels_.size() && i < other.pixels_.size(); ++i)
        pixels_[i] = pixels_[i] + other.pixels_[i] * weight;
}

void Image::multiply(float k) {
    for (Colour& c : pixels_) c = c * k;
}

void Image::multiply(Colour k) {
    for (Colour& c : pixels_) c = {c.r * k.r, c.g * k.g, c.b * k.b};
}

float Image::meanLevel() const {
    double sum = 0;
    // Channels are clamped before averaging, so overbright drawing counts as 1; the sum is kept in
    // double to hold precision over many pixels.
    for (const Colour& c : pixels_)
        sum += (clamp01(c.r) + clamp01(c.g) + clamp01(c.b)) / 3.0;
    return float(sum / double(pixels_.size()));
}

float Image::maxLevel() const {
    float m = 0;
    for (const Colour& c : pixels_) m = std::max({m, c.r, c.g, c.b});
    return m;
}

std::vector<uint8_t> Image::toRGB8() const {
    std::vector<uint8_t> out(pixels_.size() * 3);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        // Clamp, then round: 0.5 becomes 127.5, which lround takes to 128.
        out[i * 3 + 0] = uint8_t(std::lround(clamp01(pixels_[i].r) * 255.0f));
        out[i * 3 + 1] = uint8_t(std::lround(clamp01(pixels_[i].g) * 255.0f));
        out[i * 3 + 2] = uint8_t(std::lround(clamp01(pixels_[i].b) * 255.0f));
    }
    return out;
}

uint64_t Random::next() {
    // Each xorshift step is invertible, so a nonzero state never becomes zero; only the returned
    // value is multiplied, and state_ keeps the plain shifted result.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
}

// The top 24 bits divided by 2^24 give [0, 1) in steps a float holds exactly; the largest value is
// 1 - 2^-24.
float Random::uniform() { return float(next() >> 40) / float(1u << 24); }

namespace {

uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x27d4eb2du ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(y) * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

float hashUnit(int x, int y, uint32_t seed) { return float(hash3(x, y, seed) >> 8) / float(1u << 24); }

int wrap(int i, int period) { return ((i % period) + period) % period; }

}  // namespace

float smoothstep(float e0, float e1, float x) {
    // t is clamped before the cubic, so inputs outside e0..e1 give exactly 0 or 1; an x halfway
    // between them gives 0.5.
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

Colour mix(Colour a, Colour b, float t) { return a * (1.0f - t) + b * t; }

float tileNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Wrapping the corners by period makes the noise repeat: with period 4, cell 3 blends towards
    // corner 0, so x = 4.0 gives the same value as x = 0.0.
    int xa = wrap(x0, period), xb = wrap(x0 + 1, period);
    int ya = wrap(y0, period), yb = wrap(y0 + 1, period);
    float a = hashUnit(xa, ya, seed), b = hashUnit(xb, ya, seed);
    float c = hashUnit(xa, yb, seed), d = hashUnit(xb, yb, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

float tileFbm(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * tileNoise(x, y, period, seed + uint32_t(i) * 101u);
        total += weight;
        x *= 2;
        y *= 2;
        // Doubling the period along with the coordinates keeps every octave repeating over the
        // same span: period 4 at x and period 8 at 2x both repeat every 4 units of x.
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the sum of the weights (0.5, 0.25, …) brings the result back to 0..1 whatever
    // the octave count.
    return sum / total;
}

void tileCells(float x, float y, int period, uint32_t seed, float& nearest, float& second) {
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    nearest = second = 1e9f;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int wx = wrap(gx, period), wy = wrap(gy, period);
            // The jitter is hashed from the wrapped cell but added to the unwrapped cell, so
            // points repeat each period while distances are measured without a seam; y uses seed +
            // 7 so that it differs from x.
            float px = float(gx) + hashUnit(wx, wy, seed);
            float py = float(gy) + hashUnit(wx, wy, seed + 7u);
            float d = std::hypot(px - x, py - y);
            // A new nearest pushes the old nearest into second; otherwise the point may still
            // replace second.
            if (d < nearest) {
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
}

bool writeJPEG(const Image& image, const std::string& path, int quality) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    std::vector<uint8_t> rgb = image.toRGB8();
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * size_t(image.width()) * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The fclose result is checked because buffered data may fail to write only when the file is
    // closed.
    bool ok = std::fclose(file) == 0;
    if (!ok) std::perror(path.c_str());
    return ok;
}

namespace {

// Little-endian: the low byte goes first, so 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

bool writeBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the && so that the file is closed even after a short write.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::perror(path.c_str());
    return ok;
}

// Bottom-up rows of blue, green, red, each row padded to `align` bytes; with alpha when asked.
void putBottomUp(std::vector<uint8_t>& out, const Image& image, bool alpha, int align) {
    std::vector<uint8_t> rgb = image.toRGB8();
    int w = image.width();
    for (int y = image.height() - 1; y >= 0; --y) {
        // start marks where this row begins, so the padding counts only this row's bytes: a width
        // of 3 at 24 bits is 9 bytes, padded to 12 when align is 4.
        size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (alpha) out.push_back(255);
        }
        while ((out.size() - start) % size_t(align) != 0) out.push_back(0);
    }
}

}  // namespace

bool writeTGA(const Image& image, const std::string& path) {
    std::vector<uint8_t> out;
    out.push_back(0);  // no image ID
    out.push_back(0);  // no colour map
    out.push_back(2);  // uncompressed true colour
    for (int i = 0; i < 5; ++i) out.push_back(0);  // colour-map fields (no colour map)
    put16(out, 0);                                  // x origin
    put16(out, 0);                                  // y origin
    put16(out, unsigned(image.width()));
    put16(out, unsigned(image.height()));
    // 24 bits per pixel matches the three bytes written for each pixel; the header so far is 3 + 5
    // + 4 × 2 + 1 = 17 bytes, and 18 with the descriptor below.
    out.push_back(24);
    out.push_back(0);  // bottom-left origin, no alpha bits
    putBottomUp(out, image, false, 1);
    return writeBytes(out, path);
}

bool writeBMP(const Image& image, const std::string& path) {
    std::vector<uint8_t> pixels;
    putBottomUp(pixels, image, false, 4);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The file size is the 14-byte file header, the 40-byte info header and the pixels: a width of
    // 3 and a height of 2 give 24 pixel bytes and 78 bytes in all.
    put32(out, uint32_t(14 + 40 + pixels.size()));
    put32(out, 0);
    put32(out, 14 + 40);
    put32(out, 40);
    put32(out, uint32_t(image.width()));
    put32(out, uint32_t(image.height()));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, uint32_t(pixels.size()));
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return writeBytes(out, path);
}

bool writeICO(const std::vector<Image>& images, const std::string& path) {
    std::vector<std::vector<uint8_t>> entries;
    for (const Image& image : images) {
        std::vector<uint8_t> e;
        put32(e, 40);
        put32(e, uint32_t(image.width()));
        put32(e, uint32_t(image.height() * 2));  // colour rows and mask rows
        put16(e, 1);
        put16(e, 32);
        put32(e, 0);
        put32(e, 0);
        put32(e, 0);
        put32(e, 0);
        put32(e, 0);
        put32(e, 0);
        putBottomUp(e, image, true, 4);
        // Each mask row holds 1 bit per pixel, padded to 32 bits: a width of 48 gives (48 + 31) /
        // 32 = 2 words, which is 8 bytes.
        int maskRow = ((image.width() + 31) / 32) * 4;
        e.insert(e.end(), size_t(maskRow) * size_t(image.height()), 0);  // all opaque
        entries.push_back(e);
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, unsigned(images.size()));
    // The first image follows the 6-byte header and one 16-byte directory entry per image, so with
    // two images it starts at byte 38.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(uint8_t(images[i].width() >= 256 ? 0 : images[i].width()));
        out.push_back(uint8_t(images[i].height() >= 256 ? 0 : images[i].height()));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, uint32_t(entries[i].size()));
        put32(out, offset);
        offset += uint32_t(entries[i].size());
    }
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
    return writeBytes(out, path);
}

bool writePNG(const Image& image, const std::string& path) {
    const std::vector<uint8_t> rgb = image.toRGB8();
    // png_image must be zero-initialised and carry PNG_IMAGE_VERSION before libpng's simplified
    // API accepts it.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng compute it from the width and format; on failure, png.message
    // holds the reason.
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}
