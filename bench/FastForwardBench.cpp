// The cost of one still late in the show, as vesperine-capture --still makes it: every frame
// before it only run (one-pixel scissor, no read-back) against every frame drawn in full, in
// one process, so the ratio holds however busy the machine is.
// Run: bench/bench_fast_forward [--data DIR] [--size WxH] [--fps N] [--still SEC]
#include "tools/capture/Capture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// Seconds of processor time used by the whole process, the rasterizer's threads included.
double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0.0, cpu = 0.0;
    std::vector<uint8_t> picture;  // the still
};

// Frames 0 to `still` from the show's start, the last one drawn; the others drawn only when
// `drawAll` is set.
Timing runToStill(OffscreenShow& show, int64_t still, int fps, bool drawAll) {
    Timing timing;
    const auto begun = std::chrono::steady_clock::now();
    const double cpuBegun = processSeconds();
    for (int64_t n = 0; n <= still; ++n) show.runFrame(n, fps, drawAll || n == still);
    timing.cpu = processSeconds() - cpuBegun;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    const std::size_t size = static_cast<std::size_t>(show.width()) * static_cast<std::size_t>(show.height()) * 3;
    timing.picture.assign(show.pixels(), show.pixels() + size);
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    int width = 640, height = 480, fps = 60;
    double seconds = 230.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--fps")) fps = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--still")) seconds = std::atof(argv[i + 1]);
    }
    if (width < 1 || height < 1 || fps < 1 || !(seconds >= 0.0) || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_fast_forward [--data DIR] [--size WxH] [--fps N] [--still SEC]\n");
        return 2;
    }
    const int64_t still = static_cast<int64_t>(std::floor(seconds * fps + 1e-6));

    OffscreenShow show;
    if (show.createContext(width, height) != headless::GLFailure::None || !show.start()) return 1;
    std::printf("still at %.2f s (frame %lld) at %dx%d, %d fps\n", seconds, static_cast<long long>(still),
                width, height, fps);

    const Timing fast = runToStill(show, still, fps, false);
    show.restart();
    const Timing full = runToStill(show, still, fps, true);

    std::printf("frames before it      seconds  CPU-seconds\n");
    std::printf("only run           %10.2f  %11.2f\n", fast.wall, fast.cpu);
    std::printf("drawn in full      %10.2f  %11.2f\n", full.wall, full.cpu);
    std::printf("ratio              %10.1f  %11.1f\n", full.wall / fast.wall, full.cpu / fast.cpu);
    std::printf("the same still: %s\n", fast.picture == full.picture ? "yes" : "NO");
    return 0;
}
