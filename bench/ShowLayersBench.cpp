// How much the 3D scenes show and move, per segment:
// - the scenes' contribution: the mean absolute difference, of full scale, between a frame and
//   the same frame with the scene passes left out (--hide scenes), over several frames spread
//   through each segment;
// - the colour of the same whole frames: per segment, the hue weighted by saturation x value
//   (Palette.h);
// - the share of scene passes drawn with a frame number at which everything the pass draws is
//   animated (ScenePasses.h), over the whole show at two frame rates.
// The show runs from frame 0 as the capture tool runs it; only the sampled frames are drawn in
// full, all others run with every layer masked off, so the state at each sample is exactly the
// show's. Each sampled frame is drawn twice from the same state, whole and without the scenes.
// Run: bench/bench_show_layers [--data DIR] [--size WxH] [--fps N] [--samples N]
//                              [--in-range-fps N,N | 0] [--seconds S] [--write DIR]
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "tools/capture/Capture.h"
#include "tools/capture/HiddenLayers.h"
#include "tools/capture/Palette.h"
#include "tools/capture/PngFile.h"
#include "tools/capture/ScenePasses.h"
#include "demo/Trace.h"

#include <GL/gl.h>

#include <map>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Where each segment is drawn at any usual frame rate (cue windows belong to the segment they
// start). Segment 9 resumes after segments 10 and 11.
struct Interval {
    int segment;
    double from, to;
};
const Interval intervals[] = {
    {1, 0.0, 18.5},     {2, 18.5, 36.8},    {3, 36.8, 55.08},   {4, 55.08, 90.5},
    {5, 90.5, 96.0},    {6, 96.0, 114.6},   {7, 114.6, 151.3},  {8, 151.3, 187.7},
    {9, 187.7, 206.0},  {10, 206.0, 206.6}, {9, 206.6, 224.7},  {11, 224.7, 225.4},
    {9, 225.4, 240.0},
};

// The show's own state between frames, as the trace reads it, plus the projection matrix
// (cues 4 and 5 and the late segments set it).
struct SavedState {
    TraceRecord record;
    std::array<GLfloat, 16> projection;
};

SavedState saveState(int64_t frame) {
    SavedState s;
    s.record = readTraceRecord(frame);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    return s;
}

void restoreState(const SavedState& s) {
    const float demoTime = showState.demoTime;  // the clock is the caller's
    showState = s.record.show;
    showState.demoTime = demoTime;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(s.projection.data());
    glMatrixMode(GL_MODELVIEW);
}

double meanAbsoluteDifference(const std::vector<uint8_t>& a, const uint8_t* b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (255.0 * static_cast<double>(a.size()));
}

// With a folder given, each sampled frame is also written three times: whole, without the
// scenes and without the pictures (seg05-2-whole.png, seg05-2-scenes-hidden.png, ...).
void writeSample(const std::string& folder, int segment, int k, const char* what, const uint8_t* rgb,
                 const OffscreenShow& show) {
    if (folder.empty()) return;
    char name[64];
    std::snprintf(name, sizeof name, "/seg%02d-%d-%s.png", segment, k, what);
    std::string error;
    if (!writePng(folder + name, rgb, show.width(), show.height(), 3, &error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

bool contributionTable(OffscreenShow& show, int fps, int samples, const std::string& folder) {
    // The frames to sample: `samples` per segment, spread evenly over its time on screen.
    std::vector<std::pair<int64_t, int>> picks;  // frame, segment
    for (int segment = 1; segment <= 11; ++segment) {
        double total = 0.0;
        for (const Interval& i : intervals)
            if (i.segment == segment) total += i.to - i.from;
        for (int k = 0; k < samples; ++k) {
            double at = total * (k + 0.5) / samples;
            for (const Interval& i : intervals) {
                if (i.segment != segment) continue;
                if (at < i.to - i.from) {
                    picks.push_back({static_cast<int64_t>(std::ceil((i.from + at) * fps)), segment});
                    break;
                }
                at -= i.to - i.from;
            }
        }
    }
    std::vector<double> sum(12, 0.0);
    std::vector<int> count(12, 0);
    HueFigures hues[12];
    const int64_t last = picks.empty() ? 0 : [&] {
        int64_t m = 0;
        for (const auto& p : picks) m = p.first > m ? p.first : m;
        return m;
    }();

    show.restart();
    std::vector<uint8_t> whole;
    bool sameState = true;
    for (int64_t n = 0; n <= last; ++n) {
        int segment = 0;
        for (const auto& p : picks)
            if (p.first == n) segment = p.second;
        if (!segment) {
            hideLayers(true, true);
            show.runFrame(n, fps);
            continue;
        }
        const SavedState before = saveState(n);
        hideLayers(false, false);
        show.runFrame(n, fps);
        whole.assign(show.pixels(), show.pixels() + std::size_t(show.width()) * show.height() * 3);
        const std::string after = formatTraceLine(readTraceRecord(n));
        const int drawn = showState.timelineState;
        restoreState(before);
        hideLayers(true, false);
        show.runFrame(n, fps);
        sameState = sameState && formatTraceLine(readTraceRecord(n)) == after;
        if (drawn != segment)
            std::fprintf(stderr, "frame %lld: segment %d drawn, %d expected\n", static_cast<long long>(n), drawn,
                         segment);
        sum[drawn] += meanAbsoluteDifference(whole, show.pixels());
        hues[drawn].addPixels(whole.data(), whole.size() / 3);
        writeSample(folder, segment, count[drawn], "whole", whole.data(), show);
        writeSample(folder, segment, count[drawn], "scenes-hidden", show.pixels(), show);
        if (!folder.empty()) {
            restoreState(before);
            hideLayers(false, true);
            show.runFrame(n, fps);
            writeSample(folder, segment, count[drawn], "pictures-hidden", show.pixels(), show);
        }
        ++count[drawn];
    }
    hideLayers(false, false);
    if (!sameState) std::fprintf(stderr, "the hidden run left a different state\n");

    std::printf("\nScenes' contribution at %dx%d, %d fps: mean |whole - without scenes|, of full scale\n",
                show.width(), show.height(), fps);
    std::printf("segment  frames  contribution\n");
    for (int s = 1; s <= 11; ++s)
        std::printf("%7d  %6d  %12.3f\n", s, count[s], count[s] ? sum[s] / count[s] : 0.0);
    std::printf("\nThe same whole frames' colour. %s", formatPaletteTable(hues, 11).c_str());
    return sameState;
}

void inRangeTable(OffscreenShow& show, const std::vector<int>& rates, double seconds) {
    std::vector<std::map<int32_t, InRangeCount>> tables;
    for (int fps : rates) {
        show.restart();
        std::vector<ScenePass> passes;
        hideLayers(true, true);
        recordScenePasses(&passes, false);
        const int64_t frames = static_cast<int64_t>(std::ceil(seconds * fps));
        for (int64_t n = 0; n < frames; ++n) show.runFrame(n, fps);
        hideLayers(false, false);
        tables.push_back(countInRange(passes));
    }
    std::printf("\nScene passes drawn at an animated frame, 0 to %g s\n", seconds);
    std::printf("segment");
    for (int fps : rates) std::printf("  %3d fps (passes)", fps);
    std::printf("\n");
    for (int s = 1; s <= 12; ++s) {
        const int key = s == 12 ? 0 : s;
        std::printf("%7s", s == 12 ? "all" : std::to_string(s).c_str());
        for (auto& t : tables) std::printf("  %6.1f%% (%6ld)", 100.0 * t[key].share(), t[key].passes);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    int width = 640, height = 480, fps = 60, samples = 6;
    double seconds = 240.0;
    std::string folder;
    std::vector<int> rates = {60, 30};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--fps")) fps = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--samples")) samples = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--write")) folder = argv[i + 1];
        else if (!std::strcmp(argv[i], "--in-range-fps")) {
            rates.clear();
            for (const char* p = argv[i + 1]; *p;) {
                rates.push_back(std::atoi(p));
                while (*p && *p != ',') ++p;
                if (*p) ++p;
            }
        }
    }
    if (width < 1 || height < 1 || fps < 1 || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_show_layers [--data DIR] [--size WxH] [--fps N] [--samples N] "
                             "[--in-range-fps N,N | 0] [--seconds S] [--write DIR]\n");
        return 2;
    }
    OffscreenShow show;
    if (show.createContext(width, height) != headless::GLFailure::None || !show.start()) return 1;
    if (!rates.empty() && rates[0] > 0) inRangeTable(show, rates, seconds);
    if (samples > 0 && !contributionTable(show, fps, samples, folder)) return 1;
    return 0;
}
