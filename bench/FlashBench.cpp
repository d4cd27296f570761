// Flash analysis speed: frames per second of the analyser alone, on generated frames (a still
// picture, a full-screen flash, noise that changes every pixel every frame) and on frames of the
// show, whose drawing is timed too, so the analysis's share of a --flash-report run shows as a
// ratio within one run.
// Run: bench/bench_flash [--data DIR] [--size WxH] [--fps N] [--frames N]
#include "tools/capture/Capture.h"
#include "tools/flashcheck/FlashAnalysis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// Processor seconds of the whole process (the rasterizer's threads included).
double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frames per processor second of the analyser over `frames`.
double analyse(const std::vector<std::vector<uint8_t>>& frames, int width, int height, int fps) {
    flash::FlashAnalyser analyser(width, height, fps);
    const double begun = processSeconds();
    for (const auto& frame : frames) analyser.addFrame(frame.data());
    return static_cast<double>(frames.size()) / (processSeconds() - begun);
}

// Seconds of the show where frames are drawn: one inside each stretch of its timeline.
const float showSeconds[] = {10.0f, 45.0f, 93.0f, 130.0f, 170.0f, 195.0f, 206.3f, 225.0f};

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    int width = 320, height = 240, fps = 60, count = 240;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--fps")) fps = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frames")) count = std::atoi(argv[i + 1]);
    }
    if (width < 1 || height < 1 || fps < 1 || count < 1 || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_flash [--data DIR] [--size WxH] [--fps N] [--frames N]\n");
        return 2;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    std::printf("flash analysis at %dx%d, %d fps, %d frames per sequence (frames per CPU-second)\n",
                width, height, fps, count);

    std::mt19937 random(1);
    const std::function<void(int, std::vector<uint8_t>&)> generated[] = {
        [](int, std::vector<uint8_t>& f) { std::fill(f.begin(), f.end(), 40); },
        [fps](int n, std::vector<uint8_t>& f) {
            std::fill(f.begin(), f.end(), (n * 10 / fps) % 2 ? 255 : 0);
        },
        [&random](int, std::vector<uint8_t>& f) {
            for (uint8_t& b : f) b = static_cast<uint8_t>(random());
        },
    };
    const char* names[] = {"still picture", "full-screen flash, 5 a second", "noise in every pixel"};
    for (int g = 0; g < 3; ++g) {
        std::vector<std::vector<uint8_t>> frames(count, std::vector<uint8_t>(bytes));
        for (int n = 0; n < count; ++n) generated[g](n, frames[n]);
        std::printf("  %-32s analysis %8.1f\n", names[g], analyse(frames, width, height, fps));
    }

    OffscreenShow show;
    if (show.createContext(width, height) != headless::GLFailure::None || !show.start()) return 1;
    std::printf("the show, %d frames from each second listed: drawing and analysis\n", count);
    std::printf("  second  drawing  analysis  analysis time / drawing time\n");
    for (const float second : showSeconds) {
        std::vector<std::vector<uint8_t>> frames(count);
        const double begun = processSeconds();
        for (int n = 0; n < count; ++n) {
            show.runStep(second + static_cast<float>(n) / fps);
            frames[n].assign(show.pixels(), show.pixels() + bytes);
        }
        const double drawing = count / (processSeconds() - begun);
        const double analysis = analyse(frames, width, height, fps);
        std::printf("  %6.1f  %7.1f  %8.1f  %6.3f\n", second, drawing, analysis, drawing / analysis);
    }
    return 0;
}
