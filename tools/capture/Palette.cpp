// Hue figures of pictures, weighted by saturation times value, and their table per segment.
#include "tools/capture/Palette.h"
#include "tools/capture/SegmentRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double pi = 3.14159265358979323846;

}  // namespace

double hueOf(uint8_t r, uint8_t g, uint8_t b) {
    // The usual HSV hue: the largest channel picks the sector (offset 0, 120 or 240) and the other
    // two channels' difference places the hue within it. For example, (255, 128, 0) gives 60 · 128
    // / 255 ≈ 30.1.
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double range = hi - lo;
    // Greys, with all channels equal, would divide by zero, so they return 0.
    if (range == 0) return 0.0;
    double hue;
    if (hi == r)
        hue = 60.0 * (g - b) / range;
    else if (hi == g)
        hue = 60.0 * (b - r) / range + 120.0;
    else
        hue = 60.0 * (r - g) / range + 240.0;
    // Only the red sector can go negative: (255, 0, 64) gives −15.1, lifted to 344.9.
    return hue < 0.0 ? hue + 360.0 : hue;
}

HueSixth sixthOf(double hue) {
    // The 30-degree shift moves red's sixth, 330 to 30, to 0 to 60. For example, 345 becomes 15
    // (red) and 90 becomes 120 (green).
    double h = std::fmod(hue + 30.0, 360.0);
    // fmod keeps the sign of a negative hue, so the result is brought back into 0 to 360.
    if (h < 0.0) h += 360.0;
    // The min guards against h landing on exactly 360 after that addition, which would index a
    // seventh sixth.
    return static_cast<HueSixth>(std::min(hueSixthCount - 1, static_cast<int>(h / 60.0)));
}

double hueDistance(double a, double b) {
    // For example, 350 and 10 differ by 340, so the short way round is 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

void HueFigures::addPixels(const uint8_t* rgb, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
        const int hi = std::max({rgb[0], rgb[1], rgb[2]}), lo = std::min({rgb[0], rgb[1], rgb[2]});
        // Saturation (hi - lo) / hi times value hi / 255.
        const double w = (hi - lo) / 255.0;
        // The weight is (hi − lo) / 255: pure red (255, 0, 0) counts 1 and (128, 128, 0) about
        // 0.5. Greys weigh 0 and are skipped here.
        if (w <= 0.0) continue;
        const double hue = hueOf(rgb[0], rgb[1], rgb[2]);
        weight_ += w;
        // Hues are summed as weighted unit vectors, so the mean of 350 and 10 lands near 0, not
        // 180.
        x_ += w * std::cos(hue * pi / 180.0);
        y_ += w * std::sin(hue * pi / 180.0);
        sixths_[static_cast<int>(sixthOf(hue))] += w;
    }
    // Every pixel, grey or not, counts towards meanWeight's denominator.
    pixels_ += pixels;
}

void HueFigures::add(const HueFigures& other) {
    pixels_ += other.pixels_;
    weight_ += other.weight_;
    x_ += other.x_;
    y_ += other.y_;
    for (int i = 0; i < hueSixthCount; ++i) sixths_[i] += other.sixths_[i];
}

double HueFigures::meanHue() const {
    // Opposite hues can cancel out: a resultant under a billionth of the total weight counts as no
    // mean hue and gives −1.
    if (std::hypot(x_, y_) <= 1e-9 * weight_ || weight_ <= 0.0) return -1.0;
    const double hue = std::atan2(y_, x_) * 180.0 / pi;
    return hue < 0.0 ? hue + 360.0 : hue;
}

double HueFigures::share(HueSixth sixth) const {
    return weight_ > 0.0 ? sixths_[static_cast<int>(sixth)] / weight_ : 0.0;
}

double HueFigures::shareOutsideBlueAndMagenta() const {
    return share(HueSixth::red) + share(HueSixth::yellow) + share(HueSixth::green) + share(HueSixth::cyan);
}

std::string formatPaletteTable(const HueFigures* figures, int segmentCount) {
    std::string text = "Hue weighted by saturation x value, per segment\n";
    char line[160];
    int n = std::snprintf(line, sizeof line, "%7s  %8s  %9s", "segment", "mean hue", "colourful");
    for (const char* sixth : {"red", "yellow", "green", "cyan", "blue", "magenta"})
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "  %7s", sixth);
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "  %16s\n", "not blue/magenta");
    text += line;
    forEachSegmentRow(figures, segmentCount, [&](const std::string& name, const HueFigures& f) {
        // With no colourful pixel at all, the row is a dash.
        if (f.weight() <= 0.0) {
            std::snprintf(line, sizeof line, "%7s  %8s\n", name.c_str(), "-");
            text += line;
            return;
        }
        char hue[16] = "-";
        // meanHue is negative when the hues cancel out, and the cell then keeps its dash.
        if (f.meanHue() >= 0.0) std::snprintf(hue, sizeof hue, "%.1f", f.meanHue());
        n = std::snprintf(line, sizeof line, "%7s  %8s  %9.3f", name.c_str(), hue, f.meanWeight());
        for (int k = 0; k < hueSixthCount; ++k)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "  %6.1f%%",
                               100.0 * f.share(static_cast<HueSixth>(k)));
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "  %15.1f%%\n",
                      100.0 * f.shareOutsideBlueAndMagenta());
        text += line;
    });
    return text;
}
