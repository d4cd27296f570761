// Moving around the show: steps that are only run (no GL call) per second, the time a seek takes
// (median and worst over 100 random targets, the first of them making the kept states), and one
// still late in the show reached by a seek against the same still with every step before it
// drawn in full, in one process, so the ratios hold however busy the machine is.
// Run: bench/bench_fast_forward [--data DIR] [--size WxH] [--still SEC]
#include "app/Loop.h"
#include "demo/ShowTime.h"
#include "app/ShowSeek.h"
#include "demo/ShowState.h"
#include "tools/capture/Capture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point begun) { return std::chrono::duration<double>(Clock::now() - begun).count(); }

// Seconds of processor time used by the whole process, the rasterizer's threads included.
double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<uint8_t> picture(const OffscreenShow& show) {
    const std::size_t size = static_cast<std::size_t>(show.width()) * static_cast<std::size_t>(show.height()) * 3;
    return std::vector<uint8_t>(show.pixels(), show.pixels() + size);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    int width = 640, height = 480;
    double seconds = 230.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--still")) seconds = std::atof(argv[i + 1]);
    }
    const int64_t still = stepAtSeconds(seconds);
    if (width < 1 || height < 1 || still < 0 || still >= showLengthSteps || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_fast_forward [--data DIR] [--size WxH] [--still SEC (0 to 241.98)]\n");
        return 2;
    }

    OffscreenShow show;
    if (show.createContext(width, height) != headless::GLFailure::None || !show.start()) return 1;
    const ShowState start = showState;

    // The whole show, only run.
    const Clock::time_point runBegun = Clock::now();
    for (int64_t n = 0; n < showLengthSteps; ++n) runStep(stepTime(n), false, nullptr);
    const double runSeconds = secondsSince(runBegun);
    std::printf("only run: the whole show's %lld steps in %.4f s, %.0f steps a second (%.2f us a step)\n",
                static_cast<long long>(showLengthSteps), runSeconds, static_cast<double>(showLengthSteps) / runSeconds,
                runSeconds / static_cast<double>(showLengthSteps) * 1e6);

    // Seeks to random steps, in random order, from a seeker with no state kept yet.
    ShowSeeker seeker(start);
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int64_t> anyStep(0, showLengthSteps - 1);
    std::vector<double> seekMs;
    for (int i = 0; i < 100; ++i) {
        const int64_t target = anyStep(random);
        const Clock::time_point begun = Clock::now();
        seeker.seek(target);
        seekMs.push_back(secondsSince(begun) * 1e3);
    }
    const double first = seekMs.front();
    std::sort(seekMs.begin(), seekMs.end());
    std::printf("seek: 100 random steps, median %.3f ms, worst %.3f ms (the first, which keeps the states on its way: %.3f ms)\n",
                (seekMs[49] + seekMs[50]) / 2, seekMs.back(), first);

    // The still: reached by a seek, and by every step before it drawn in full.
    show.restart();
    double cpuBegun = processSeconds();
    const Clock::time_point seekBegun = Clock::now();
    ShowSeeker stillSeeker(showState);
    stillSeeker.seek(still);
    show.runStep(stepTime(still), true);
    const double seekWall = secondsSince(seekBegun), seekCpu = processSeconds() - cpuBegun;
    const std::vector<uint8_t> sought = picture(show);

    show.restart();
    cpuBegun = processSeconds();
    const Clock::time_point fullBegun = Clock::now();
    for (int64_t n = 0; n <= still; ++n) show.runStep(stepTime(n), true);
    const double fullWall = secondsSince(fullBegun), fullCpu = processSeconds() - cpuBegun;

    std::printf("still at %.2f s (step %lld) at %dx%d\n", seconds, static_cast<long long>(still), width, height);
    std::printf("steps before it      seconds  CPU-seconds\n");
    std::printf("sought            %10.3f  %11.3f\n", seekWall, seekCpu);
    std::printf("drawn in full     %10.3f  %11.3f\n", fullWall, fullCpu);
    std::printf("ratio             %10.1f  %11.1f\n", fullWall / seekWall, fullCpu / seekCpu);
    std::printf("the same still: %s\n", sought == picture(show) ? "yes" : "NO");
    return 0;
}
