// Photosensitive flash analysis of a sequence of frames: general flashes and red flashes,
// counted per pixel and measured over every window of a third of the frame's width and height
// (a 10-degree field at a typical viewing distance), against the three-flashes limit.
//
// The rule as measured here:
// - Each pixel's relative luminance L = 0.2126 R + 0.7152 G + 0.0722 B on linear values
//   (sRGB decoded).
// - A transition is a change of L of at least 0.1 between turning points, with the darker of
//   the two below 0.8. A pixel follows its luminance with hysteresis: it keeps the extreme
//   reached since its last counted transition, so a change that builds up over several frames
//   counts once and transitions always alternate in direction.
// - Red is followed by its colour: a red transition is a change of more than 0.2 in the CIE 1976
//   u'v' chromaticity diagram between turning points, with a saturated red, R / (R + G + B) >=
//   0.8 on linear values, at either of them. A red that flickers against another colour can
//   exceed the red limit while its luminance changes too little to count; a red that only gets
//   brighter or dimmer keeps its chromaticity and makes no red transition. Black is neutral: it
//   sits at the white point, and a colour darker than a relative luminance of 0.02 lies between
//   its own chromaticity and the white point in proportion, so the barely visible noise of dark
//   pixels makes no red flash; brighter colours keep their own.
// - Per frame t, each pixel counts its transitions in the one-second period of `fps` frames
//   ending at t.
// - A window (any rectangle of floor(width / 3) x floor(height / 3) pixels) flashes k times in
//   that period when at least a quarter of its pixels have k or more transitions.
// - More than three flashes in a second, that is seven or more transitions, exceeds the
//   threshold; likewise for red with the red transitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flash {

// Seven opposing transitions within one second are more than three flashes.
constexpr int failingTransitions = 7;

// The worst one-second period ending within one second of the input.
struct SecondFigures {
    int transitions = 0;     // most transitions of a window, general
    int redTransitions = 0;  // most red transitions of a window
    int frame = -1;          // the frame whose period held `transitions` (-1: none counted)
    int windowX = 0, windowY = 0;  // the top-left corner of a window that had them
    bool exceeds() const {
        return transitions >= failingTransitions || redTransitions >= failingTransitions;
    }
};

struct FlashReport {
    int width = 0, height = 0, fps = 0;
    int windowWidth = 0, windowHeight = 0;
    int64_t frames = 0;
    double startSeconds = 0.0;  // where the first frame lies in a longer run (printed only)
    std::vector<SecondFigures> seconds;  // second s: the periods ending in frames [s*fps, (s+1)*fps)

    bool passes() const;
    // The per-second table, the seconds over the limit and a one-line verdict, as printed by
    // vesperine-flashcheck and written by vesperine-capture --flash-report.
    std::string format() const;
    // The verdict line alone (also the last line of format()).
    std::string verdict() const;
};

// Flashes written as in the report: transitions / 2, e.g. "3.5".
std::string flashesText(int transitions);

// One value of a pixel followed with hysteresis from frame to frame.
struct Follower {
    float anchor = 0.0f;  // the extreme since the last transition (the maximum while undecided)
    float low = 0.0f;     // while undecided: the minimum seen so far
    uint8_t state = 0;    // bits 0-1: direction (0 undecided, 1 up, 2 down)
};

// A pixel's colour followed with hysteresis in the u'v' diagram, for red transitions.
struct ChromaFollower {
    float anchorU = 0.0f, anchorV = 0.0f;  // the turning point: the farthest from `origin` since the last transition
    float originU = 0.0f, originV = 0.0f;  // the turning point before it
    uint8_t state = 0;                     // bit 0: a transition has been made; 1: the anchor is a saturated red
};

class FlashAnalyser {
public:
    // Frames of width x height pixels at `fps` frames per second (1 or more).
    FlashAnalyser(int width, int height, int fps);

    // The next frame: 8-bit sRGB, three bytes per pixel, rows tightly packed.
    void addFrame(const uint8_t* rgb);

    // Most transitions of any window in the one-second period ending at the last frame added.
    int lastTransitions() const { return lastGeneral_; }
    int lastRedTransitions() const { return lastRed_; }

    const FlashReport& report() const { return report_; }

    // Per pixel (row by row, as the frames), the most transitions it made in any one-second
    // period so far, general and red: where the flashing lies.
    const std::vector<uint16_t>& peakTransitions() const { return generalPeaks_; }
    const std::vector<uint16_t>& peakRedTransitions() const { return redPeaks_; }
    // The peaks as a picture (8-bit RGB, rows as the frames): black for 0 or 1 transitions, then
    // blue, teal, green, yellow and orange for 2 to 6, red for 7 or more; white where the red
    // transitions reach 7.
    std::vector<uint8_t> heatMap() const;

private:
    struct Pixel {
        Follower luminance;  // relative luminance, for general flashes
        ChromaFollower red;  // chromaticity, for red flashes
    };

    // Most transitions of any window given the previous frame's figure: a pixel's count moves by
    // at most one per frame, so the answer lies within one of it.
    int windowMaximum(const std::vector<uint16_t>& counts, const std::vector<uint32_t>& histogram,
                      int previous, int* windowX, int* windowY);
    // True when some window has a quarter of its pixels at `k` transitions or more.
    bool someWindowReaches(const std::vector<uint16_t>& counts, int k, int* windowX, int* windowY);

    int width_, height_, fps_;
    int windowWidth_, windowHeight_;
    int64_t need_;  // pixels of a window that make it flash: a quarter of its area, rounded up
    int wordsPerPixel_;
    int64_t frame_ = 0;
    std::vector<Pixel> pixels_;
    std::vector<uint64_t> generalBits_, redBits_;  // per pixel: a ring of fps bits, one per frame
    std::vector<uint16_t> generalCounts_, redCounts_;
    std::vector<uint16_t> generalPeaks_, redPeaks_;
    std::vector<uint32_t> generalHistogram_, redHistogram_;
    std::vector<uint32_t> integral_;
    int lastGeneral_ = 0, lastRed_ = 0;
    FlashReport report_;
};

}  // namespace flash
