// Capture speed: frames per second of the offscreen show (drawing and read-back) in each of
// the eleven segments. Each segment is entered by running one frame at its cue, then frames
// are timed at a second inside it; the show's state carries on from segment to segment.
// Run: bench/bench_capture [--data DIR] [--size WxH] [--frames N]
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "tools/capture/Capture.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

struct SegmentVisit {
    int segment;
    float enter;  // a second inside the cue that starts the segment
    float hold;   // a second well inside the segment, where the frames are timed
};

// Segments 10 and 11 only last as long as their cue windows, so they are timed inside them.
const SegmentVisit visits[] = {
    {1, 0.0f, 10.0f},    {2, 18.5f, 27.0f},   {3, 36.8f, 45.0f},   {4, 55.1f, 70.0f},
    {5, 90.6f, 93.0f},   {6, 96.0f, 105.0f},  {7, 114.7f, 130.0f}, {8, 151.4f, 170.0f},
    {9, 187.8f, 195.0f}, {10, 206.3f, 206.3f}, {11, 225.0f, 225.0f},
};

// Seconds of processor time used by the whole process (the rasterizer's threads included), so
// a figure that does not depend on how busy the machine is with other work.
double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    int width = 640, height = 480, frames = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
    }
    if (width < 1 || height < 1 || frames < 1 || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_capture [--data DIR] [--size WxH] [--frames N]\n");
        return 2;
    }

    OffscreenShow show;
    if (show.createContext(width, height) != headless::GLFailure::None || !show.start()) return 1;

    std::printf("capture at %dx%d, %d timed frames per segment (drawing and read-back)\n", width,
                height, frames);
    std::printf("segment  at second  frames/s  frames per CPU-second\n");
    for (const SegmentVisit& v : visits) {
        show.runFrameAt(v.enter);
        for (int i = 0; i < 5; ++i) show.runFrameAt(v.hold);  // warm-up
        const auto begun = std::chrono::steady_clock::now();
        const double cpuBegun = processSeconds();
        for (int i = 0; i < frames; ++i) show.runFrameAt(v.hold);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const double cpuSeconds = processSeconds() - cpuBegun;
        if (showState.timelineState != v.segment) {
            std::printf("%7d  %9.1f  not reached (segment %d drawn)\n", v.segment, v.hold, showState.timelineState);
            continue;
        }
        std::printf("%7d  %9.1f  %8.1f  %21.1f\n", v.segment, v.hold, frames / seconds, frames / cpuSeconds);
    }
    return 0;
}
