// Flash analysis: per-pixel transitions with hysteresis, a one-second ring of them per pixel,
// and the worst window found through summed-area tables.
#include "tools/flashcheck/FlashAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace flash {

namespace {

constexpr uint8_t undecided = 0, rising = 1, falling = 2;
constexpr uint8_t directionBits = 3;
constexpr uint8_t madeTransition = 1, anchorRed = 2;  // ChromaFollower::state

// General flashes: relative luminance changes by 0.1 or more, the darker state below 0.8.
constexpr float minimumLuminanceChange = 0.1f, darkerBelow = 0.8f;
// Red flashes: the chromaticity changes by more than 0.2 (squared: 0.04) in u'v'.
constexpr float minimumChromaticityChange2 = 0.2f * 0.2f;
// Black has no chromaticity of its own, and the colour of a pixel barely above it is noise: below
// this relative luminance a colour's chromaticity is taken towards the white point (neutral
// black) in proportion, all the way at black. Above it, the colour's own, as the thresholds
// define it. (A display black added to every colour instead, 0.5 % of white, also paled the
// mid-tones: a red and a cyan of luminance 0.13 lying 0.206 apart came out 0.198 apart.)
constexpr float nearBlack = 0.02f;

// Per 8-bit sRGB value: each channel's share of relative luminance, its linear value, and its
// share of CIE X and of the u'v' denominator X + 15 Y + 3 Z (linear sRGB, D65); and the white
// point's u'v'.
struct LuminanceTables {
    float r[256], g[256], b[256], linear[256];
    float xr[256], xg[256], xb[256], dr[256], dg[256], db[256];
    float whiteU, whiteV;
    LuminanceTables() {
        const auto denominator = [](double x, double y, double z) { return x + 15.0 * y + 3.0 * z; };
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            const double v = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            r[i] = static_cast<float>(0.2126 * v);
            g[i] = static_cast<float>(0.7152 * v);
            b[i] = static_cast<float>(0.0722 * v);
            linear[i] = static_cast<float>(v);
            xr[i] = static_cast<float>(0.4124 * v);
            xg[i] = static_cast<float>(0.3576 * v);
            xb[i] = static_cast<float>(0.1805 * v);
            dr[i] = static_cast<float>(denominator(0.4124, 0.2126, 0.0193) * v);
            dg[i] = static_cast<float>(denominator(0.3576, 0.7152, 0.1192) * v);
            db[i] = static_cast<float>(denominator(0.1805, 0.0722, 0.9505) * v);
        }
        const double whiteD = denominator(0.9505, 1.0, 1.089);
        whiteU = static_cast<float>(4.0 * 0.9505 / whiteD);
        whiteV = static_cast<float>(9.0 / whiteD);
    }
};

const LuminanceTables& tables() {
    static const LuminanceTables instance;
    return instance;
}

// R / (R + G + B) >= 0.8 on linear values, as the luminance is taken, without division; black
// is not red. On the stored gamma values the share would come out far lower: (100, 25, 25) is
// 0.67 there but 0.87 in linear light.
inline bool saturatedRed(const LuminanceTables& t, unsigned r, unsigned g, unsigned b) {
    return r > 0 && t.linear[r] >= 4.0f * (t.linear[g] + t.linear[b]);
}

// Feeds one pixel's luminance for this frame to its follower and returns whether a transition
// completes. The follower keeps the extreme reached since its last transition (while undecided,
// `anchor` is the highest so far and `low` the lowest), so a change that builds up over several
// frames counts once and transitions alternate.
inline bool follow(Follower& p, float v, bool first) {
    const auto transition = [](float higher, float lower) {
        return higher - lower >= minimumLuminanceChange && lower < darkerBelow;
    };
    bool done = false;
    if (first) {
        p.anchor = p.low = v;
        p.state = undecided;
        return false;
    }
    switch (p.state & directionBits) {
        case rising:
            if (v > p.anchor) {
                p.anchor = v;
            } else if (transition(p.anchor, v)) {
                done = true;
                p.anchor = v;
                p.state = falling;
            }
            break;
        case falling:
            if (v < p.anchor) {
                p.anchor = v;
            } else if (transition(v, p.anchor)) {
                done = true;
                p.anchor = v;
                p.state = rising;
            }
            break;
        default:  // undecided
            if (transition(p.anchor, v)) {
                done = true;
                p.anchor = v;
                p.state = falling;
            } else if (transition(v, p.low)) {
                done = true;
                p.anchor = v;
                p.state = rising;
            } else {
                p.anchor = std::max(p.anchor, v);
                p.low = std::min(p.low, v);
            }
            break;
    }
    return done;
}

inline float distance2(float u0, float v0, float u1, float v1) { return (u0 - u1) * (u0 - u1) + (v0 - v1) * (v0 - v1); }

// Feeds one pixel's chromaticity (u, v) for this frame (`red`: its colour is a saturated red) to
// its follower and returns whether a red transition completes: a change of more than 0.2 from
// the last turning point, with a saturated red at either end. After a transition the turning
// point moves on for as long as the colour keeps going away from the one before, so a change
// that builds up over several frames counts once.
inline bool followRed(ChromaFollower& p, float u, float v, bool red, bool first) {
    if (first) {
        p.anchorU = p.originU = u;
        p.anchorV = p.originV = v;
        p.state = red ? anchorRed : 0;
        return false;
    }
    if ((p.state & madeTransition) &&
        distance2(u, v, p.originU, p.originV) > distance2(p.anchorU, p.anchorV, p.originU, p.originV)) {
        p.anchorU = u;
        p.anchorV = v;
        p.state = madeTransition | (red ? anchorRed : 0);
        return false;
    }
    if (distance2(u, v, p.anchorU, p.anchorV) > minimumChromaticityChange2 && (red || (p.state & anchorRed))) {
        p.originU = p.anchorU;
        p.originV = p.anchorV;
        p.anchorU = u;
        p.anchorV = v;
        p.state = madeTransition | (red ? anchorRed : 0);
        return true;
    }
    return false;
}

// Adds this frame's bit to a pixel's ring and returns how the count changes (-1, 0 or +1).
inline int pushBit(uint64_t& word, uint64_t mask, bool set) {
    const int leaving = (word & mask) ? 1 : 0;
    word = set ? (word | mask) : (word & ~mask);
    return (set ? 1 : 0) - leaving;
}

std::string secondsList(const std::vector<SecondFigures>& seconds) {
    std::string text;
    const int n = static_cast<int>(seconds.size());
    for (int s = 0; s < n; ++s) {
        if (!seconds[s].exceeds()) continue;
        int last = s;
        while (last + 1 < n && seconds[last + 1].exceeds()) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(s);
        if (last > s) text += "-" + std::to_string(last);
        s = last;
    }
    return text;
}

}  // namespace

std::string flashesText(int transitions) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", transitions / 2, transitions % 2 ? 5 : 0);
    return text;
}

bool FlashReport::passes() const {
    for (const SecondFigures& s : seconds)
        if (s.exceeds()) return false;
    return true;
}

std::string FlashReport::verdict() const {
    int over = 0, worst = 0, worstRed = 0, worstSecond = 0, worstRedSecond = 0;
    for (std::size_t s = 0; s < seconds.size(); ++s) {
        if (seconds[s].exceeds()) ++over;
        if (seconds[s].transitions > worst) {
            worst = seconds[s].transitions;
            worstSecond = static_cast<int>(s);
        }
        if (seconds[s].redTransitions > worstRed) {
            worstRed = seconds[s].redTransitions;
            worstRedSecond = static_cast<int>(s);
        }
    }
    std::string line = over == 0 ? "PASS: no second has more than 3 flashes or 3 red flashes"
                                 : "FAIL: " + std::to_string(over) + " of " +
                                       std::to_string(seconds.size()) +
                                       " seconds have more than 3 flashes or 3 red flashes";
    line += " (worst " + flashesText(worst) + " flashes";
    if (worst > 0) line += " in second " + std::to_string(worstSecond);
    line += ", " + flashesText(worstRed) + " red";
    if (worstRed > 0) line += " in second " + std::to_string(worstRedSecond);
    line += ")";
    return line;
}

std::string FlashReport::format() const {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "Frames: %lld of %dx%d at %d fps (%.2f s)\n",
                  static_cast<long long>(frames), width, height, fps,
                  fps > 0 ? static_cast<double>(frames) / fps : 0.0);
    text += line;
    if (startSeconds > 0.0) {
        std::snprintf(line, sizeof line, "Second 0 starts at %.3f s of the show; times are the show's.\n",
                      startSeconds);
        text += line;
    }
    const long long area = static_cast<long long>(windowWidth) * windowHeight;
    std::snprintf(line, sizeof line,
                  "Windows: every %dx%d rectangle; one flashes when %lld of its pixels (25%%) do.\n"
                  "Limit: 3 flashes (6 transitions) in any one second, general and red.\n\n",
                  windowWidth, windowHeight, (area + 3) / 4);
    text += line;
    text += "second  flashes  transitions  red flashes  red transitions  worst period ends, window\n";
    for (std::size_t s = 0; s < seconds.size(); ++s) {
        const SecondFigures& f = seconds[s];
        std::snprintf(line, sizeof line, "%6zu  %7s  %11d  %11s  %15d", s,
                      flashesText(f.transitions).c_str(), f.transitions,
                      flashesText(f.redTransitions).c_str(), f.redTransitions);
        text += line;
        if (f.transitions > 0) {
            std::snprintf(line, sizeof line, "  %.3f s, %d,%d", startSeconds + static_cast<double>(f.frame) / fps,
                          f.windowX, f.windowY);
            text += line;
        }
        text += f.exceeds() ? "  OVER\n" : "\n";
    }
    const std::string over = secondsList(seconds);
    text += "\nSeconds over the limit: " + (over.empty() ? std::string("none") : over) + "\n";
    text += verdict() + "\n";
    return text;
}

FlashAnalyser::FlashAnalyser(int width, int height, int fps)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), fps_(std::max(fps, 1)) {
    windowWidth_ = std::max(width_ / 3, 1);
    windowHeight_ = std::max(height_ / 3, 1);
    need_ = (static_cast<int64_t>(windowWidth_) * windowHeight_ + 3) / 4;
    wordsPerPixel_ = (fps_ + 63) / 64;
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    pixels_.assign(count, Pixel{});
    generalBits_.assign(count * wordsPerPixel_, 0);
    redBits_.assign(count * wordsPerPixel_, 0);
    generalCounts_.assign(count, 0);
    redCounts_.assign(count, 0);
    generalPeaks_.assign(count, 0);
    redPeaks_.assign(count, 0);
    generalHistogram_.assign(fps_ + 2, 0);
    redHistogram_.assign(fps_ + 2, 0);
    integral_.assign(static_cast<std::size_t>(width_ + 1) * (height_ + 1), 0);
    report_.width = width_;
    report_.height = height_;
    report_.fps = fps_;
    report_.windowWidth = windowWidth_;
    report_.windowHeight = windowHeight_;
}

void FlashAnalyser::addFrame(const uint8_t* rgb) {
    const LuminanceTables& t = tables();
    const std::size_t count = pixels_.size();
    const int position = static_cast<int>(frame_ % fps_);
    const std::size_t wordIndex = static_cast<std::size_t>(position >> 6);
    const uint64_t mask = uint64_t(1) << (position & 63);
    const bool first = frame_ == 0;
    std::fill(generalHistogram_.begin(), generalHistogram_.end(), 0u);
    std::fill(redHistogram_.begin(), redHistogram_.end(), 0u);

    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        const unsigned r = rgb[0], g = rgb[1], b = rgb[2];
        const float lum = t.r[r] + t.g[g] + t.b[b];
        // u' = 4 X / (X + 15 Y + 3 Z), v' = 9 Y / (X + 15 Y + 3 Z); near black, towards white.
        float u = t.whiteU, v = t.whiteV;
        if (lum > 0.0f) {
            const float d = t.dr[r] + t.dg[g] + t.db[b];
            const float own = std::min(lum / nearBlack, 1.0f);
            u += own * (4.0f * (t.xr[r] + t.xg[g] + t.xb[b]) / d - t.whiteU);
            v += own * (9.0f * lum / d - t.whiteV);
        }
        Pixel& p = pixels_[i];
        const bool transition = follow(p.luminance, lum, first);
        const bool redTransition = followRed(p.red, u, v, saturatedRed(t, r, g, b), first);

        const std::size_t w = i * wordsPerPixel_ + wordIndex;
        const int general = generalCounts_[i] + pushBit(generalBits_[w], mask, transition);
        const int redCount = redCounts_[i] + pushBit(redBits_[w], mask, redTransition);
        generalCounts_[i] = static_cast<uint16_t>(general);
        redCounts_[i] = static_cast<uint16_t>(redCount);
        generalPeaks_[i] = std::max(generalPeaks_[i], generalCounts_[i]);
        redPeaks_[i] = std::max(redPeaks_[i], redCounts_[i]);
        ++generalHistogram_[general];
        ++redHistogram_[redCount];
    }

    int x = 0, y = 0, redX = 0, redY = 0;
    lastGeneral_ = windowMaximum(generalCounts_, generalHistogram_, lastGeneral_, &x, &y);
    lastRed_ = windowMaximum(redCounts_, redHistogram_, lastRed_, &redX, &redY);

    const std::size_t second = static_cast<std::size_t>(frame_ / fps_);
    if (report_.seconds.size() <= second) report_.seconds.resize(second + 1);
    SecondFigures& figures = report_.seconds[second];
    if (lastGeneral_ > figures.transitions) {
        figures.transitions = lastGeneral_;
        figures.frame = static_cast<int>(frame_);
        figures.windowX = x;
        figures.windowY = y;
    }
    figures.redTransitions = std::max(figures.redTransitions, lastRed_);
    ++frame_;
    report_.frames = frame_;
}

std::vector<uint8_t> FlashAnalyser::heatMap() const {
    static const uint8_t colours[failingTransitions + 1][3] = {
        {0, 0, 0}, {0, 0, 0}, {20, 40, 150}, {0, 140, 150}, {40, 170, 40}, {230, 210, 0}, {255, 130, 0}, {230, 0, 0},
    };
    std::vector<uint8_t> rgb(generalPeaks_.size() * 3);
    for (std::size_t i = 0; i < generalPeaks_.size(); ++i) {
        const uint8_t* c = colours[std::min<int>(generalPeaks_[i], failingTransitions)];
        const bool red = redPeaks_[i] >= failingTransitions;
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = red ? 255 : c[k];
    }
    return rgb;
}

int FlashAnalyser::windowMaximum(const std::vector<uint16_t>& counts,
                                 const std::vector<uint32_t>& histogram, int previous,
                                 int* windowX, int* windowY) {
    // The highest k that enough pixels of the whole frame reach bounds the answer from above,
    // and so does previous + 1; it cannot be below previous - 1, where the search stops.
    int upper = std::min(previous + 1, fps_);
    int64_t atLeast = 0;
    for (int k = static_cast<int>(histogram.size()) - 1; k > upper; --k) atLeast += histogram[k];
    for (; upper > 0; --upper) {
        atLeast += histogram[upper];
        if (atLeast >= need_) break;
    }
    for (int k = upper; k > 0; --k)
        if (someWindowReaches(counts, k, windowX, windowY)) return k;
    return 0;
}

bool FlashAnalyser::someWindowReaches(const std::vector<uint16_t>& counts, int k, int* windowX,
                                      int* windowY) {
    const std::size_t stride = static_cast<std::size_t>(width_) + 1;
    // Row y + 1 of the table holds the pixels at k or more above and left of each point.
    const uint16_t* c = counts.data();
    for (int y = 0; y < height_; ++y) {
        const uint32_t* above = &integral_[y * stride];
        uint32_t* row = &integral_[(y + 1) * stride];
        uint32_t sum = 0;
        row[0] = 0;
        for (int x = 0; x < width_; ++x, ++c) {
            sum += *c >= k ? 1u : 0u;
            row[x + 1] = above[x + 1] + sum;
        }
    }
    const uint32_t need = static_cast<uint32_t>(need_);
    for (int y = 0; y + windowHeight_ <= height_; ++y) {
        const uint32_t* top = &integral_[y * stride];
        const uint32_t* bottom = &integral_[(y + windowHeight_) * stride];
        for (int x = 0; x + windowWidth_ <= width_; ++x) {
            const uint32_t inside = bottom[x + windowWidth_] - bottom[x] - top[x + windowWidth_] + top[x];
            if (inside >= need) {
                *windowX = x;
                *windowY = y;
                return true;
            }
        }
    }
    return false;
}

}  // namespace flash
