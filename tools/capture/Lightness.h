// Darks and lights in figures: CIE lightness L* (from the relative luminance of the sRGB
// values as shown) per frame, averaged per segment, and the title's contrast on its plate.
// Printed by --palette beside the hue figures, so anyone can see whether a part of the show has
// kept its blacks and its highlights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Relative luminance (0..1) of an 8-bit sRGB colour, and its CIE L* (0..100).
double relativeLuminance(uint8_t r, uint8_t g, uint8_t b);
double lightnessOf(double luminance);

// The L* figures of one frame; summed and averaged over frames by LightnessFigures.
struct FrameLightness {
    double p5 = 0.0, median = 0.0, p95 = 0.0;  // percentiles of L*
    double darkShare = 0.0;                    // share of pixels below L* 15
    double brightShare = 0.0;                  // share of pixels above L* 80
    double meanStep = 0.0;                     // mean |L* difference| to the right and lower neighbour
};

// The figures of an RGB frame, width x height, top row first.
FrameLightness frameLightness(const uint8_t* rgb, int width, int height);

class LightnessFigures {
public:
    void addFrame(const FrameLightness& frame);
    void add(const LightnessFigures& other);
    int frames() const { return frames_; }
    // The mean of each figure over the frames added; all zero without frames.
    FrameLightness mean() const;

private:
    int frames_ = 0;
    FrameLightness sum_;
};

// WCAG contrast of the title in an RGB frame: the glyphs' level (95th percentile of relative
// luminance in the title's box, the brightest strokes) against the ground's (the box's median:
// the letters and their glow cover well under half of it): light type on a dark plate, as the
// show sets it. The box is given in fractions of
// the frame from the top left. Returns (L1 + 0.05) / (L2 + 0.05), at least 1.
double titleContrast(const uint8_t* rgb, int width, int height, double left, double top, double right,
                     double bottom);

// The lightness table of segments 1 to segmentCount (figures[0] is not read) and of all frames
// together; a segment without frames shows dashes.
std::string formatLightnessTable(const LightnessFigures* figures, int segmentCount);

// The look's figures of a run, kept as frames come: L* per segment, and the title's contrast
// on every frame that shows it.
class LookFigures {
public:
    static constexpr int segmentCount = 11;
    static constexpr double readableContrast = 4.5;

    void offer(int segment, float t, const uint8_t* rgb, int width, int height);
    // The lightness table, then the title's lowest and median contrast and the frames under
    // readableContrast (their second and contrast).
    std::string report() const;

private:
    LightnessFigures lightness_[segmentCount + 1];
    struct TitleFrame {
        float t;
        double contrast;
    };
    std::vector<TitleFrame> title_;
};
