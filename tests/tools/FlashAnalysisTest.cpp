// The flash analysis on generated frame sequences whose figures follow from the thresholds by
// hand, at 30, 60 and 120 fps; and its fast window search against a brute-force count.
#include "tools/flashcheck/FlashAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// 96x72 frames: the windows are 32x24 pixels, and 192 of their 768 pixels are a quarter.
constexpr int width = 96, height = 72;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb black{0, 0, 0}, white{255, 255, 255};

double linear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The grey whose relative luminance is nearest `luminance`.
Rgb greyFor(double luminance) {
    int best = 0;
    for (int v = 1; v < 256; ++v)
        if (std::fabs(linear(v) - luminance) < std::fabs(linear(best) - luminance)) best = v;
    const uint8_t b = static_cast<uint8_t>(best);
    return {b, b, b};
}

class Frame {
public:
    Frame() : rgb_(width * height * 3, 0) {}
    void fill(Rgb c) { rect(0, 0, width, height, c); }
    void set(int x, int y, Rgb c) {
        uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    void rect(int x0, int y0, int w, int h, Rgb c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) set(x, y, c);
    }
    const uint8_t* data() const { return rgb_.data(); }

private:
    std::vector<uint8_t> rgb_;
};

// Which of two states a square wave with `transitions` changes per second is in at frame n.
bool phase(int n, int fps, int transitions) { return (n * transitions / fps) % 2 == 1; }

using Draw = std::function<void(int n, int fps, Frame&)>;

flash::FlashReport analyse(const Draw& draw, int fps, int seconds) {
    flash::FlashAnalyser analyser(width, height, fps);
    Frame frame;
    for (int n = 0; n < seconds * fps; ++n) {
        draw(n, fps, frame);
        analyser.addFrame(frame.data());
    }
    return analyser.report();
}

int worst(const flash::FlashReport& report, bool red) {
    int most = 0;
    for (const flash::SecondFigures& s : report.seconds)
        most = std::max(most, red ? s.redTransitions : s.transitions);
    return most;
}

Draw fullScreen(Rgb a, Rgb b, int transitions) {
    return [=](int n, int fps, Frame& f) { f.fill(phase(n, fps, transitions) ? b : a); };
}

// A triangle wave of luminance from 0.05 to 0.40, `cycles` times a second: every frame-to-frame
// change stays under 0.1, each rise and fall is one transition.
Draw ramps(int cycles) {
    return [=](int n, int fps, Frame& f) {
        const double p = static_cast<double>(n) * cycles / fps;
        const double tri = 1.0 - std::fabs(2.0 * (p - std::floor(p)) - 1.0);
        f.fill(greyFor(0.05 + 0.35 * tri));
    };
}

// Black, with the pixels where (x + 3y) mod 10 < share flashing white 10 times a second: every
// row of a window holds 6 or 7 of them in 32 for share 2 (at most 168 of 768), 9 or more for
// share 3 (at least 216).
Draw scattered(int share) {
    return [=](int n, int fps, Frame& f) {
        f.fill(black);
        if (!phase(n, fps, 10)) return;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x + 3 * y) % 10 < share) f.set(x, y, white);
    };
}

// A solid band 32 pixels wide and `rows` high flashing 10 times a second.
Draw band(int rows) {
    return [=](int n, int fps, Frame& f) {
        f.fill(black);
        if (phase(n, fps, 10)) f.rect(40, 30, 32, rows, white);
    };
}

// A 16x16 white square on black, moving 40 pixels a second: each pixel it crosses turns bright
// once and dark once.
Draw movingSquare() {
    return [](int n, int fps, Frame& f) {
        f.fill(black);
        f.rect(n * 40 / fps, 28, 16, 16, white);
    };
}

Draw blinkingSquare() {
    return [](int n, int fps, Frame& f) {
        f.fill(black);
        if (phase(n, fps, 10)) f.rect(40, 28, 16, 16, white);
    };
}

struct Case {
    const char* name;
    Draw draw;
    int transitions;     // the most of any window in any second
    int redTransitions;
};

TEST(FlashAnalysis, GeneratedSequencesGiveTheFiguresThatFollowFromTheThresholds) {
    const Rgb low = greyFor(0.30);
    const Rgb under = greyFor(0.39);   // 0.09 above `low`
    const Rgb over = greyFor(0.402);   // just over 0.1 above it
    ASSERT_LT(linear(under.r) - linear(low.r), 0.1);
    ASSERT_GT(linear(under.r) - linear(low.r), 0.08);
    ASSERT_GE(linear(over.r) - linear(low.r), 0.1);
    const Rgb bright = greyFor(0.85), fairlyBright = greyFor(0.75);
    ASSERT_GE(linear(bright.r), 0.8);
    ASSERT_LT(linear(fairlyBright.r), 0.8);

    const Case cases[] = {
        // Whole-screen flashing: three flashes a second are allowed, three and a half are not.
        {"3 flashes a second", fullScreen(black, white, 6), 6, 0},
        {"3.5 flashes a second", fullScreen(black, white, 7), 7, 0},
        {"4 flashes a second", fullScreen(black, white, 8), 8, 0},
        // The size of a transition: 0.09 is none, just over 0.1 is one.
        {"a 0.09 step", fullScreen(low, under, 10), 0, 0},
        {"a step over 0.1", fullScreen(low, over, 10), 10, 0},
        // Changes that add up over several frames count once per rise and once per fall.
        {"ramps, 3 a second", ramps(3), 6, 0},
        {"ramps, 4 a second", ramps(4), 8, 0},
        // Flashing whose darker state is at 0.8 or above is no flashing.
        {"between 0.85 and 1", fullScreen(bright, white, 10), 0, 0},
        {"between 0.75 and 1", fullScreen(fairlyBright, white, 10), 10, 0},
        // The area: a quarter of a window, solid or spread.
        {"scattered over 20%", scattered(2), 0, 0},
        {"scattered over 30%", scattered(3), 10, 0},
        {"a band of 24% of a window", band(5), 0, 0},
        {"a band of 25% of a window", band(6), 10, 0},
        // A bright object that moves is no flashing; the same object blinking is.
        {"a moving square", movingSquare(), 2, 0},
        {"a blinking square", blinkingSquare(), 10, 0},
        // Red: a change of more than 0.2 in u'v' with a saturated red, R / (R + G + B) >= 0.8 on
        // linear values, at either turning point.
        {"black and red", fullScreen(black, {255, 0, 0}, 8), 8, 8},
        {"red and white", fullScreen({255, 0, 0}, white, 6), 6, 6},
        {"black and orange", fullScreen(black, {255, 140, 0}, 8), 8, 0},
        // The 0.8 line, against blue (far in u'v' from both): 0.810 is red, 0.787 is not.
        {"blue and red at 0.81", fullScreen({0, 0, 255}, {255, 96, 96}, 8), 8, 8},
        {"blue and red at 0.79", fullScreen({0, 0, 255}, {255, 103, 103}, 8), 8, 0},
        // The 0.2 line, from full red towards white: 0.191 away is no red transition, 0.213 is.
        {"red and pink 0.19 away", fullScreen({255, 0, 0}, {255, 165, 165}, 8), 8, 0},
        {"red and pink 0.21 away", fullScreen({255, 0, 0}, {255, 190, 190}, 8), 8, 8},
        // A dim red against black: luminance changes by only 0.027, the colour by 0.259 (black
        // is neutral); a dimmer red, of luminance 0.0096, lies within 0.2 of black.
        {"black and dim red", fullScreen(black, {100, 0, 0}, 8), 0, 8},
        {"black and a red too dim", fullScreen(black, {60, 0, 0}, 8), 0, 0},
        // Saturated by its share of the light (0.87, though 0.67 of the stored values), but a
        // muted red: 0.175 from black in u'v'.
        {"black and a muted red", fullScreen(black, {100, 25, 25}, 8), 0, 0},
        // A red that only gets brighter and dimmer keeps its colour: no red flash, and its
        // luminance changes by 0.048, no flash either. The measure of (R - G - B) x 320 on
        // linear values, changing by 72 here, counted it as red flashing.
        {"a red brighter and dimmer", fullScreen({200, 0, 0}, {160, 0, 0}, 8), 0, 0},
    };
    for (const int fps : {30, 60, 120}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(fps) + " fps");
            const flash::FlashReport report = analyse(c.draw, fps, 3);
            ASSERT_EQ(report.seconds.size(), 3u);
            EXPECT_EQ(worst(report, false), c.transitions);
            EXPECT_EQ(worst(report, true), c.redTransitions);
            const bool fails = c.transitions >= 7 || c.redTransitions >= 7;
            EXPECT_EQ(report.passes(), !fails);
        }
    }
}

// CIE 1976 u'v' of a colour's own linear values (sRGB, D65), and R / (R + G + B) of them.
std::pair<double, double> chromaticity(Rgb c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                 z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double d = x + 15 * y + 3 * z;
    return {4 * x / d, 9 * y / d};
}
double apart(Rgb a, Rgb b) {
    const auto [u0, v0] = chromaticity(a);
    const auto [u1, v1] = chromaticity(b);
    return std::hypot(u0 - u1, v0 - v1);
}
double redShare(Rgb c) { return linear(c.r) / (linear(c.r) + linear(c.g) + linear(c.b)); }
double luminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

// On a grey ground, a block over a quarter of the frame (two thirds of a window each way) takes
// `a` and `b` in turn for a fifteenth of a second each, `transitions` changes in all, then holds.
Draw redBlock(Rgb a, Rgb b, int transitions) {
    return [=](int n, int fps, Frame& f) {
        f.fill({101, 101, 101});
        const int change = std::min(n * 15 / fps, transitions);
        f.rect(0, 0, width / 2, height / 2, change % 2 ? b : a);
    };
}

// The red rule just past and just short of each of its lines, on colours of one luminance (so
// only red transitions can count): a saturated red (0.8 of the linear light) and a colour more
// than 0.2 away in u'v', seven transitions in one second. Each fixture's figures are worked out
// here from the colours themselves.
TEST(FlashAnalysis, RedFlashesJustPastAndJustShortOfEachLine) {
    const Rgb red{173, 64, 64}, redShort{173, 65, 65}, brighterRed{200, 75, 75};
    const Rgb cyan{24, 112, 112}, cyanFromShort{7, 113, 113}, cyanNear{49, 110, 110}, brighterCyan{28, 130, 130},
        brighterCyanNear{57, 128, 128};
    const struct {
        const char* name;
        Rgb a, b;
        int transitions;
        bool red;  // expected: a saturated red at one end, more than 0.2 apart
    } cases[] = {
        {"0.803 red, 0.206 apart, 7 transitions", red, cyan, 7, true},
        {"0.803 red, 0.206 apart, 6 transitions", red, cyan, 6, true},
        {"0.798 red, 0.207 apart", redShort, cyanFromShort, 7, false},
        {"0.803 red, 0.196 apart", red, cyanNear, 7, false},
        {"0.804 red, brighter, 0.207 apart", brighterRed, brighterCyan, 7, true},
        {"0.804 red, brighter, 0.197 apart", brighterRed, brighterCyanNear, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(redShare(c.a) >= 0.8 && apart(c.a, c.b) > 0.2, c.red) << "the fixture";
        ASSERT_NEAR(redShare(c.a), 0.8, 0.005);
        ASSERT_NEAR(apart(c.a, c.b), 0.2, 0.008);
        ASSERT_LT(std::fabs(luminance(c.a) - luminance(c.b)), 0.01);
        for (const int fps : {30, 60}) {
            SCOPED_TRACE(std::to_string(fps) + " fps");
            const flash::FlashReport report = analyse(redBlock(c.a, c.b, c.transitions), fps, 2);
            EXPECT_EQ(worst(report, false), 0);
            EXPECT_EQ(worst(report, true), c.red ? c.transitions : 0);
            EXPECT_EQ(report.passes(), !c.red || c.transitions < 7);
        }
    }
}

TEST(FlashAnalysis, RampsStayUnderTheStepSizeFromFrameToFrame) {
    // The premise of the ramp cases above: no single frame changes by 0.1, so only the
    // changes added up can make their transitions.
    for (const int fps : {30, 60, 120}) {
        Frame previous, frame;
        ramps(4)(0, fps, previous);
        for (int n = 1; n < fps; ++n) {
            ramps(4)(n, fps, frame);
            EXPECT_LT(std::fabs(linear(frame.data()[0]) - linear(previous.data()[0])), 0.1)
                << "frame " << n << " at " << fps << " fps";
            previous = frame;
        }
    }
}

TEST(FlashAnalysis, ReportListsTheSecondsOverTheLimitAndTheVerdict) {
    // Calm for a second, then four flashes a second for two. The wave is dark at frame 30, so
    // the periods ending in second 1 reach 7 transitions, those ending in second 2 reach 8.
    const Draw lateFlashing = [](int n, int fps, Frame& f) {
        f.fill(n >= fps && phase(n, fps, 8) ? white : black);
    };
    const flash::FlashReport failing = analyse(lateFlashing, 30, 3);
    const std::string text = failing.format();
    EXPECT_NE(text.find("Frames: 90 of 96x72 at 30 fps"), std::string::npos) << text;
    EXPECT_NE(text.find("every 32x24 rectangle"), std::string::npos) << text;
    EXPECT_NE(text.find("Seconds over the limit: 1-2\n"), std::string::npos) << text;
    EXPECT_EQ(failing.verdict().rfind("FAIL: 2 of 3 seconds", 0), 0u) << failing.verdict();
    EXPECT_NE(text.find("\n     1      3.5            7"), std::string::npos) << text;
    EXPECT_NE(failing.verdict().find("worst 4.0 flashes in second 2"), std::string::npos)
        << failing.verdict();
    EXPECT_EQ(text.substr(text.size() - failing.verdict().size() - 1), failing.verdict() + "\n");

    const flash::FlashReport passing = analyse(fullScreen(black, white, 5), 30, 2);
    EXPECT_NE(passing.format().find("Seconds over the limit: none\n"), std::string::npos);
    EXPECT_EQ(passing.verdict().rfind("PASS", 0), 0u) << passing.verdict();
    EXPECT_NE(passing.verdict().find("worst 2.5 flashes"), std::string::npos) << passing.verdict();
}

// The heat map colours each pixel by its most transitions in a second: still pixels black, four
// a second green, ten a second red, and a red that flickers ten times a second white.
TEST(FlashAnalysis, HeatMapShowsEachPixelsMostTransitionsInASecond) {
    const Rgb red{255, 0, 0};
    const Draw draw = [&](int n, int fps, Frame& f) {
        f.fill(black);
        f.rect(0, 0, 10, 10, phase(n, fps, 4) ? white : black);
        f.rect(20, 0, 10, 10, phase(n, fps, 10) ? white : black);
        f.rect(40, 0, 10, 10, phase(n, fps, 10) ? red : black);
    };
    flash::FlashAnalyser analyser(width, height, 30);
    Frame frame;
    for (int n = 0; n < 60; ++n) {
        draw(n, 30, frame);
        analyser.addFrame(frame.data());
    }
    const std::vector<uint8_t> map = analyser.heatMap();
    ASSERT_EQ(map.size(), static_cast<std::size_t>(width * height * 3));
    const auto at = [&](int x, int y) {
        const uint8_t* p = &map[(static_cast<std::size_t>(y) * width + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(60, 40), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(at(5, 5), (std::vector<int>{40, 170, 40}));
    EXPECT_EQ(at(25, 5), (std::vector<int>{230, 0, 0}));
    EXPECT_EQ(at(45, 5), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(analyser.peakTransitions()[5 * width + 5], 4);
}

// Brute force on random sequences whose pixels each switch between two colours, so that every
// change is one transition: the per-pixel rings of one second (across word boundaries) and the
// search of each frame's worst window must give what counting every window does.
TEST(FlashAnalysis, WindowSearchMatchesBruteForce) {
    constexpr int w = 17, h = 13;  // windows of 5x4 pixels, 5 of them make a quarter
    const Rgb palettes[][2] = {{black, white}, {black, {255, 0, 0}}, {{255, 0, 0}, white}};
    for (const int fps : {1, 5, 63, 64, 65, 130}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        std::mt19937 random(static_cast<unsigned>(fps));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<int> palette(w * h), state(w * h, 0);
        for (int& p : palette) p = static_cast<int>(random() % 3);
        std::vector<std::vector<uint8_t>> general, red;  // per frame, per pixel: a transition
        flash::FlashAnalyser analyser(w, h, fps);
        std::vector<uint8_t> rgb(w * h * 3);
        const int frames = 3 * fps + 20;
        for (int n = 0; n < frames; ++n) {
            // Switching chances that drift across the frame and over time, so the worst
            // window moves and its count climbs and falls.
            std::vector<uint8_t> g(w * h, 0), r(w * h, 0);
            for (int i = 0; i < w * h; ++i) {
                const int x = i % w, y = i / w;
                const double chance = 0.5 * (1.0 + std::sin(0.3 * x + 0.2 * y + 0.05 * n)) *
                                      (0.2 + 0.8 * ((n / std::max(fps / 2, 1)) % 2));
                if (n > 0 && uniform(random) < chance) {
                    state[i] ^= 1;
                    g[i] = 1;
                    r[i] = palette[i] != 0;
                }
                const Rgb c = palettes[palette[i]][state[i]];
                rgb[i * 3] = c.r;
                rgb[i * 3 + 1] = c.g;
                rgb[i * 3 + 2] = c.b;
            }
            general.push_back(g);
            red.push_back(r);
            analyser.addFrame(rgb.data());

            for (const bool isRed : {false, true}) {
                const auto& marks = isRed ? red : general;
                std::vector<int> counts(w * h, 0);
                for (int m = std::max(0, n - fps + 1); m <= n; ++m)
                    for (int i = 0; i < w * h; ++i) counts[i] += marks[m][i];
                int expected = 0;
                for (int y0 = 0; y0 + 4 <= h; ++y0)
                    for (int x0 = 0; x0 + 5 <= w; ++x0) {
                        std::vector<int> inside;
                        for (int y = y0; y < y0 + 4; ++y)
                            for (int x = x0; x < x0 + 5; ++x) inside.push_back(counts[y * w + x]);
                        std::sort(inside.rbegin(), inside.rend());
                        expected = std::max(expected, inside[4]);  // the fifth most
                    }
                const int got = isRed ? analyser.lastRedTransitions() : analyser.lastTransitions();
                ASSERT_EQ(got, expected) << (isRed ? "red" : "general") << " at frame " << n;
            }
        }
    }
}

}  // namespace
