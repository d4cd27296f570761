// The colour of pictures in figures: each pixel's hue weighted by its saturation times its
// value (HSV of the 8-bit values as shown), so dark and grey pixels count little and a bright
// pure colour counts most. Kept per segment by the contact sheet's --palette report and by
// bench_show_layers, so anyone can read how far each part of the show strays from one colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The six sixths of the hue circle, each centred on its colour: red covers 330 to 30 degrees,
// yellow 30 to 90, and so on round to magenta, 270 to 330.
enum class HueSixth { red, yellow, green, cyan, blue, magenta };
constexpr int hueSixthCount = 6;

// The hue of an 8-bit colour in degrees, 0 to below 360 (red 0, green 120, blue 240); 0 for
// a grey, which has no hue and no weight.
double hueOf(uint8_t r, uint8_t g, uint8_t b);
// The sixth of the circle that holds `hue` (degrees, any value).
HueSixth sixthOf(double hue);
// How far apart two hues lie on the circle, 0 to 180 degrees.
double hueDistance(double a, double b);

class HueFigures {
public:
    // Adds `pixels` RGB pixels (three bytes each).
    void addPixels(const uint8_t* rgb, std::size_t pixels);
    void add(const HueFigures& other);

    // The sum of saturation x value over the pixels added, each from 0 to 1.
    double weight() const { return weight_; }
    // weight() over the number of pixels: how colourful the pictures are on average.
    double meanWeight() const { return pixels_ ? weight_ / static_cast<double>(pixels_) : 0.0; }
    // The weighted mean hue, taken round the circle (350 and 10 give 0), 0 to below 360
    // degrees; negative when nothing added had any weight, or the hues cancel out.
    double meanHue() const;
    // The share of the weight in one sixth, 0 to 1 (0 when there is no weight).
    double share(HueSixth sixth) const;
    // The share of the weight outside the blue and the magenta sixths.
    double shareOutsideBlueAndMagenta() const;

private:
    std::size_t pixels_ = 0;
    double weight_ = 0.0;
    double x_ = 0.0, y_ = 0.0;  // weighted sums of the unit vectors of the hues
    double sixths_[hueSixthCount] = {};
};

// A table of the figures of segments 1 to segmentCount (figures[1] ... figures[segmentCount];
// figures[0] is not read) and their sum, one line each: mean hue, share per sixth, the share
// outside blue and magenta, and how colourful. A segment without pixels shows dashes.
std::string formatPaletteTable(const HueFigures* figures, int segmentCount);
