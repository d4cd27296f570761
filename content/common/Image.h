// Float RGB pictures for the content generators: drawing, tileable noise, blur and the
// conversions to the 8-bit files the demo reads. Everything is deterministic: the same calls
// give the same pixels on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    float r = 0, g = 0, b = 0;
};

inline Colour operator*(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

// A width x height picture of linear RGB values, row 0 at the top. Values may leave 0..1
// while drawing; the 8-bit conversion clamps.
class Image {
public:
    Image(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Colour get(int x, int y) const { return pixels_[index(x, y)]; }
    void set(int x, int y, Colour c) { pixels_[index(x, y)] = c; }
    void add(int x, int y, Colour c);
    // Bilinear sample with repeat wrapping, coordinates in pixels.
    Colour sample(float x, float y) const;

    void fill(Colour c);
    // Blur that wraps around the edges, so tileable pictures stay tileable.
    void blur(int radius, int passes = 3);
    void addImage(const Image& other, float weight);
    void multiply(float k);
    // Channel by channel: red by k.r, green by k.g, blue by k.b.
    void multiply(Colour k);
    // Mean of the three channels over the picture.
    float meanLevel() const;
    float maxLevel() const;

    // Packed 8-bit RGB, rows top to bottom.
    std::vector<uint8_t> toRGB8() const;

private:
    size_t index(int x, int y) const;
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

// Small deterministic generator (xorshift64*); std distributions differ between libraries.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next();
    float uniform();                          // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

// Value noise on a lattice that repeats every `period` cells, smooth, in 0..1.
float tileNoise(float x, float y, int period, uint32_t seed);
// Sum of `octaves` tileNoise layers, each twice the frequency and half the weight; 0..1.
float tileFbm(float x, float y, int period, int octaves, uint32_t seed);
// Distance to the nearest of a repeating field of jittered cell points (cells per period), and
// the distance to the second nearest; both in cell units.
void tileCells(float x, float y, int period, uint32_t seed, float& nearest, float& second);

float smoothstep(float e0, float e1, float x);
float clamp01(float x);
Colour mix(Colour a, Colour b, float t);

// Writes a baseline JPEG of the picture (quality 0..100). Returns false with a message on
// standard error when the file cannot be written.
bool writeJPEG(const Image& image, const std::string& path, int quality);
// Uncompressed 24-bit TGA with the usual bottom-left origin (pixels stored blue, green, red).
bool writeTGA(const Image& image, const std::string& path);
// Uncompressed 24-bit Windows bitmap (BITMAPINFOHEADER, bottom-up rows).
bool writeBMP(const Image& image, const std::string& path);
// Windows icon file holding one 32-bit image per picture given (each at most 256 x 256).
bool writeICO(const std::vector<Image>& images, const std::string& path);
// 8-bit RGB PNG (for the desktop entry's icon on Linux).
bool writePNG(const Image& image, const std::string& path);
