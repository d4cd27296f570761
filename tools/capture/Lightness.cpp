// L* figures of frames, their mean per segment, and the title's WCAG contrast.
#include "tools/capture/Lightness.h"
#include "tools/capture/SegmentRows.h"

#include "content/pictures/TitlePlate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// sRGB value to linear light, once per byte value.
const std::array<double, 256>& linearTable() {
    // Built once, on the first call, as a function-local static, using the sRGB transfer curve:
    // linear below 0.04045 and the 2.4 power above. For example, byte 128 gives about 0.216.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// Bin b holds L* from b/10 to just under (b+1)/10; after clamping, the last bin, 1000, also takes
// L* 100 and anything above.
constexpr int lightnessBins = 1001;  // L* in steps of 0.1

// The value below which `fraction` of the histogram's count lies, in L*.
double percentile(const std::vector<int>& histogram, std::size_t count, double fraction) {
    // Truncated rank among the sorted values: with 100 pixels, fraction 0.05 gives rank 4 (4.95
    // cut down), so the answer is the first bin whose running count passes 4, reported at its
    // lower edge. count must be at least 1, which frameLightness ensures.
    const std::size_t rank = static_cast<std::size_t>(fraction * static_cast<double>(count - 1));
    std::size_t seen = 0;
    for (int bin = 0; bin < lightnessBins; ++bin) {
        seen += static_cast<std::size_t>(histogram[bin]);
        if (seen > rank) return bin * 0.1;
    }
    // Reached only when the bins hold fewer than rank + 1 values.
    return 100.0;
}

// One helper serves both sums (scale 1) and means (scale 1 over the frame count).
void addFigures(FrameLightness& to, const FrameLightness& f, double scale) {
    to.p5 += scale * f.p5;
    to.median += scale * f.median;
    to.p95 += scale * f.p95;
    to.darkShare += scale * f.darkShare;
    to.brightShare += scale * f.brightShare;
    to.meanStep += scale * f.meanStep;
}

}  // namespace

double relativeLuminance(uint8_t r, uint8_t g, uint8_t b) {
    const auto& lin = linearTable();
    // The sRGB/Rec. 709 luminance weights, applied to the linear values.
    return 0.2126 * lin[r] + 0.7152 * lin[g] + 0.0722 * lin[b];
}

double lightnessOf(double y) {
    const double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    // CIE L*: the cube root above e = 216/24389 (about 0.00886) and the straight line k·y below
    // it. For example, y 0.18 gives 116 · 0.565 − 16 ≈ 49.5.
    return y > e ? 116.0 * std::cbrt(y) - 16.0 : k * y;
}

FrameLightness frameLightness(const uint8_t* rgb, int width, int height) {
    FrameLightness f;
    // An empty frame returns all-zero figures, so percentile never sees a count of 0.
    if (width <= 0 || height <= 0) return f;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<double> lightness(count);
    std::vector<int> histogram(lightnessBins, 0);
    std::size_t dark = 0, bright = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double l = lightnessOf(relativeLuminance(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
        lightness[i] = l;
        // Truncated to tenths, so L* 49.57 lands in bin 495.
        ++histogram[std::clamp(static_cast<int>(l * 10.0), 0, lightnessBins - 1)];
        // Each bool adds as 0 or 1.
        dark += l < 15.0;
        bright += l > 80.0;
    }
    f.p5 = percentile(histogram, count, 0.05);
    f.median = percentile(histogram, count, 0.5);
    f.p95 = percentile(histogram, count, 0.95);
    f.darkShare = static_cast<double>(dark) / static_cast<double>(count);
    f.brightShare = static_cast<double>(bright) / static_cast<double>(count);
    double steps = 0.0;
    std::size_t pairs = 0;
    // Each pixel is compared with its right and its lower neighbour, so a width x height frame
    // gives (width−1)·height + width·(height−1) pairs: 4 for 2x2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            if (x + 1 < width) steps += std::fabs(lightness[i + 1] - lightness[i]), ++pairs;
            if (y + 1 < height) steps += std::fabs(lightness[i + static_cast<std::size_t>(width)] - lightness[i]), ++pairs;
        }
    // A 1x1 frame has no pairs and reports a step of 0.
    f.meanStep = pairs ? steps / static_cast<double>(pairs) : 0.0;
    return f;
}

void LightnessFigures::addFrame(const FrameLightness& frame) {
    addFigures(sum_, frame, 1.0);
    ++frames_;
}

void LightnessFigures::add(const LightnessFigures& other) {
    // Merges another set's sums and frame count, so mean() afterwards weights every frame equally,
    // not every set.
    addFigures(sum_, other.sum_, 1.0);
    frames_ += other.frames_;
}

FrameLightness LightnessFigures::mean() const {
    FrameLightness m;
    // Without frames the mean stays all zero instead of dividing by zero.
    if (frames_ > 0) addFigures(m, sum_, 1.0 / frames_);
    return m;
}

double titleContrast(const uint8_t* rgb, int width, int height, double left, double top, double right,
                     double bottom) {
    // Fractions become pixel edges, truncated and clamped to the frame: with width 1920, left 0.25
    // gives column 480. The right and bottom edges are exclusive.
    const int x0 = std::clamp(static_cast<int>(left * width), 0, width), x1 = std::clamp(static_cast<int>(right * width), 0, width);
    const int y0 = std::clamp(static_cast<int>(top * height), 0, height), y1 = std::clamp(static_cast<int>(bottom * height), 0, height);
    std::vector<double> box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = rgb + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            box.push_back(relativeLuminance(p[0], p[1], p[2]));
        }
    // A box with no pixels, from zero size or lying off the frame, reports 1:1, no contrast.
    if (box.empty()) return 1.0;
    std::sort(box.begin(), box.end());
    // Indices truncate as in percentile above: 100 pixels give the 95th-percentile value at index
    // 94 and the median at index 49.
    const double glyphs = box[static_cast<std::size_t>(0.95 * static_cast<double>(box.size() - 1))];
    const double ground = box[(box.size() - 1) / 2];
    // Taking max over min keeps the ratio at 1 or more even if the ground is the brighter level.
    // For example, glyphs 0.8 on ground 0.02 give 0.85 / 0.07 ≈ 12.1.
    return (std::max(glyphs, ground) + 0.05) / (std::min(glyphs, ground) + 0.05);
}

std::string formatLightnessTable(const LightnessFigures* figures, int segmentCount) {
    std::string text = "Lightness L* per segment, the mean of its frames\n";
    char line[160];
    std::snprintf(line, sizeof line, "%7s  %6s  %7s  %6s  %6s  %9s  %9s  %7s\n", "segment", "frames", "5th pct",
                  "median", "95th", "below 15", "above 80", "step");
    text += line;
    forEachSegmentRow(figures, segmentCount, [&](const std::string& name, const LightnessFigures& f) {
        // A segment that saw no frames gets its name and one dash rather than zeros that would
        // read as black.
        if (f.frames() == 0) {
            std::snprintf(line, sizeof line, "%7s  %6s\n", name.c_str(), "-");
            text += line;
            return;
        }
        const FrameLightness m = f.mean();
        std::snprintf(line, sizeof line, "%7s  %6d  %7.1f  %6.1f  %6.1f  %8.1f%%  %8.1f%%  %7.2f\n", name.c_str(),
                      f.frames(), m.p5, m.median, m.p95, 100.0 * m.darkShare, 100.0 * m.brightShare, m.meanStep);
        text += line;
    });
    return text;
}

void LookFigures::offer(int segment, float t, const uint8_t* rgb, int width, int height) {
    // Segment numbers outside 1..segmentCount are dropped, so slot 0 of lightness_ is never
    // filled.
    if (segment < 1 || segment > segmentCount) return;
    lightness_[segment].addFrame(frameLightness(rgb, width, height));
    // Contrast is measured only in the title plate's segments, on every frame of them, whatever
    // the frame shows.
    if (segment >= titlePlate::firstSegment && segment <= titlePlate::lastSegment)
        title_.push_back({t, titleContrast(rgb, width, height, titlePlate::left, titlePlate::top, titlePlate::right,
                                           titlePlate::bottom)});
}

std::string LookFigures::report() const {
    std::string text = formatLightnessTable(lightness_, segmentCount);
    if (title_.empty()) return text + "Title contrast: no frame shows the title\n";
    std::vector<double> contrasts;
    // A sorted copy gives the median, while title_ stays in capture order so the lowest frame
    // keeps its time.
    for (const TitleFrame& f : title_) contrasts.push_back(f.contrast);
    std::sort(contrasts.begin(), contrasts.end());
    // min_element picks the earliest frame among equal lowest contrasts.
    const auto lowest = std::min_element(title_.begin(), title_.end(),
                                         [](const TitleFrame& a, const TitleFrame& b) { return a.contrast < b.contrast; });
    char line[200];
    std::snprintf(line, sizeof line, "Title contrast over %zu frames: lowest %.2f:1 at %.2f s, median %.2f:1\n",
                  title_.size(), lowest->contrast, static_cast<double>(lowest->t), contrasts[(contrasts.size() - 1) / 2]);
    text += line;
    std::string under;
    int count = 0;
    for (const TitleFrame& f : title_) {
        if (f.contrast >= readableContrast) continue;
        // count keeps rising past 12, so the total stays right while only the first 12 frames are
        // listed.
        if (++count <= 12) {
            std::snprintf(line, sizeof line, " %.2f s %.2f:1", static_cast<double>(f.t), f.contrast);
            under += line;
        }
    }
    std::snprintf(line, sizeof line, "Title frames under %.1f:1: %d%s%s\n", readableContrast, count,
                  count ? ":" : "", count > 12 ? " (first 12)" : "");
    text += line;
    // Each listed entry begins with a space, and substr(1) drops the first one, giving for example
    // "2.10 s 3.80:1 2.20 s 4.10:1".
    if (count) text += under.substr(1) + "\n";
    return text;
}
