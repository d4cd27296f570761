// Capture speed. First the drawing and read-back alone in each of the eleven segments: each
// segment is entered by running one frame at its cue, then frames are timed at a second inside
// it (the show's state carries on from segment to segment); the read-back's own share is timed
// apart. Then the whole video path, as vesperine-capture --video runs it (drawing, read-back,
// H.264 in ffmpeg with the soundtrack), over a stretch of show for each x264 preset, in frames
// a second and processor seconds (ours and ffmpeg's) per second of show. --hide scenes or
// --hide pictures (as the capture's) times the show with one group of layers left out, so the
// runs side by side say where a frame's time goes.
// Run: bench/bench_capture [--data DIR] [--size WxH] [--frames N]
//        [--renderer auto|software|hardware] [--hide scenes|pictures] [--video-start SEC]
//        [--video-seconds SEC] [--presets a,b,...]
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "tools/capture/Capture.h"
#include "tools/capture/HiddenLayers.h"
#include "tools/capture/VideoEncoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

constexpr int fps = 60;

// Seconds of processor time used by the whole process (the rasterizer's threads included), so
// a figure that does not depend on how busy the machine is with other work.
double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds of the children that have been waited for (ffmpeg).
double childSeconds() {
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double since(std::chrono::steady_clock::time_point begun) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
}

void timeSegments(OffscreenShow& show, int frames) {
    std::printf("drawing and read-back, %d timed frames per segment\n", frames);
    std::printf("segment  at second  frames/s  CPU s per s of show  read-back ms\n");
    for (const SegmentVisit& v : visits) {
        show.runStep(v.enter);
        for (int i = 0; i < 5; ++i) show.runStep(v.hold);  // warm-up
        auto begun = std::chrono::steady_clock::now();
        const double cpuBegun = processSeconds();
        for (int i = 0; i < frames; ++i) show.runStep(v.hold);
        const double seconds = since(begun);
        const double cpuSeconds = processSeconds() - cpuBegun;
        // The last frame is drawn and read: reading it again costs the read-back alone.
        begun = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) show.readPicture();
        const double readSeconds = since(begun);
        if (showState.timelineState != v.segment) {
            std::printf("%7d  %9.1f  not reached (segment %d drawn)\n", v.segment, v.hold, showState.timelineState);
            continue;
        }
        std::printf("%7d  %9.1f  %8.1f  %19.2f  %12.2f\n", v.segment, v.hold, frames / seconds,
                    cpuSeconds / frames * fps, readSeconds / frames * 1000.0);
    }
}

// The video path over `seconds` of show from `start` with x264's `preset` ("" for no video:
// drawing and read-back only). False when ffmpeg could not make the video.
bool timeVideo(OffscreenShow& show, const std::string& ffmpeg, const std::string& preset, double start,
               double seconds) {
    show.restart();
    const int64_t first = static_cast<int64_t>(start * fps), end = first + static_cast<int64_t>(seconds * fps);
    for (int64_t n = 0; n < first; ++n) show.runFrame(n, fps, false);

    char output[] = "/tmp/bench_capture-XXXXXX";
    const int fd = mkstemp(output);
    if (fd < 0) return false;
    close(fd);
    VideoEncoder video;
    std::string error;
    if (!preset.empty()) {
        VideoSettings settings;
        settings.ffmpeg = ffmpeg;
        settings.outputPath = output;
        settings.audioPath = "data/track.mp3";
        settings.width = show.width();
        settings.height = show.height();
        settings.fps = fps;
        settings.preset = preset;
        settings.audioStart = start;
        settings.duration = seconds;
        if (!video.open(settings, &error)) {
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return false;
        }
    }
    const auto begun = std::chrono::steady_clock::now();
    const double cpuBegun = processSeconds(), childBegun = childSeconds();
    for (int64_t n = first; n < end; ++n) {
        show.runFrame(n, fps);
        if (!preset.empty() && !video.writeFrame(show.pixels(), &error)) break;
    }
    const bool ok = preset.empty() || video.finish(&error);
    const double wall = since(begun);
    const double ours = processSeconds() - cpuBegun, theirs = childSeconds() - childBegun;
    std::remove(output);
    if (!ok) {
        std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
        return false;
    }
    std::printf("%-12s  %8.1f  %10.2f  %8.2f  %8.2f  %9.2fx\n", preset.empty() ? "(no video)" : preset.c_str(),
                static_cast<double>(end - first) / wall, ours / seconds, theirs / seconds, (ours + theirs) / seconds,
                seconds / wall);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    int width = 640, height = 480, frames = 120;
    headless::Renderer renderer = headless::Renderer::Auto;
    double videoStart = 100.0, videoSeconds = 10.0;
    std::string presets = "ultrafast,superfast,veryfast,faster,medium";
    bool usage = false, hideScenes = false, hidePictures = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string value = argv[i + 1];
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--video-start")) videoStart = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--video-seconds")) videoSeconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--presets")) presets = value;
        else if (!std::strcmp(argv[i], "--hide") && value == "scenes") hideScenes = true;
        else if (!std::strcmp(argv[i], "--hide") && value == "pictures") hidePictures = true;
        else if (!std::strcmp(argv[i], "--renderer") && value == "software") renderer = headless::Renderer::Software;
        else if (!std::strcmp(argv[i], "--renderer") && value == "hardware") renderer = headless::Renderer::Hardware;
        else if (std::strcmp(argv[i], "--renderer") || value != "auto") usage = true;
    }
    if (usage || width < 1 || height < 1 || frames < 1 || !(videoStart >= 0.0) || !(videoSeconds > 0.0) ||
        chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_capture [--data DIR] [--size WxH] [--frames N] "
                             "[--renderer auto|software|hardware]\n"
                             "         [--hide scenes|pictures] [--video-start SEC] [--video-seconds SEC]\n"
                             "         [--presets a,b,...]\n");
        return 2;
    }

    OffscreenShow show;
    const headless::GLFailure failure = show.createContext(width, height, renderer);
    if (failure != headless::GLFailure::None) {
        std::fprintf(stderr, "bench_capture: %s\n", headless::describe(failure));
        return 1;
    }
    if (!show.start()) return 1;
    hideLayers(hideScenes, hidePictures);
    std::printf("capture at %dx%d on %s (%s)%s%s\n", width, height, show.rendererName().c_str(),
                show.softwareRenderer() ? "software" : "GPU", hideScenes ? ", scenes hidden" : "",
                hidePictures ? ", pictures hidden" : "");
    timeSegments(show, frames);

    const std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        std::fprintf(stderr, "bench_capture: ffmpeg not found on PATH\n");
        return 1;
    }
    std::printf("\nvideo of %.0f s of show from second %.0f at %d fps; CPU s per s of show\n", videoSeconds,
                videoStart, fps);
    std::printf("preset        frames/s  capture CPU  ffmpeg    total     real time\n");
    std::vector<std::string> runs = {""};
    for (std::size_t begin = 0; begin <= presets.size();) {
        const std::size_t comma = std::min(presets.find(',', begin), presets.size());
        if (comma > begin) runs.push_back(presets.substr(begin, comma - begin));
        begin = comma + 1;
    }
    for (const std::string& preset : runs)
        if (!timeVideo(show, ffmpeg, preset, videoStart, videoSeconds)) return 1;
    return 0;
}
