// vesperine-capture: renders the show offscreen with the demo's own start-up and frame loop,
// frame n at second n / fps, into a video with the soundtrack, numbered PNGs, one still, a
// contact sheet of the segments, a flash report, and/or a per-frame trace of the show's state.
#include "base/DataFile.h"
#include "base/DataFolder.h"
#include "tools/capture/Capture.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/CaptureOutputs.h"
#include "tools/capture/CaptureRun.h"
#include "tools/capture/HiddenLayers.h"
#include "tools/capture/Soundtrack.h"
#include "tools/capture/ToolMessages.h"
#include "tools/capture/VideoEncoder.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef VESPERINE_INSTALLED_DATA
#define VESPERINE_INSTALLED_DATA "../share/vesperine"
#endif

namespace {

volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

// Ctrl-C and SIGTERM end the run after the frame in hand; a stopped ffmpeg shows up as a failed
// write, not as SIGPIPE.
void catchSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// `path` made absolute against the working directory the tool was started in, before the
// tool moves into the data folder.
std::string absolute(const std::string& path) {
    if (path.empty() || path == "-") return path;
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// The folder the program lives in.
std::string programFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

// Makes the viewer's paths absolute against the folder the tool was started in, then makes the
// data folder the working directory, as the show's own data paths are relative to it: --data,
// or the demo's data beside the program in a build, or where it is installed. Returns that
// folder, or empty after saying why there is none.
std::string moveIntoDataFolder(CaptureOptions* options) {
    options->outputPath = absolute(options->outputPath);
    options->tracePath = absolute(options->tracePath);
    options->flashMapPath = absolute(options->flashMapPath);
    std::string dataDir = absolute(options->dataDir);
    if (dataDir.empty()) {
        dataDir = findDataFolder(programFolder(), VESPERINE_INSTALLED_DATA);
        if (dataDir.empty()) {
            fail("no data folder beside the program (nor " + std::string(VESPERINE_INSTALLED_DATA) +
                 " from it); give --data DIR");
            return dataDir;
        }
    }
    if (chdir(dataDir.c_str()) == 0) return dataDir;
    fail("can't use the data folder " + dataDir + ": " + std::strerror(errno));
    return std::string();
}

// Makes the show's GL context on the renderer asked for and names that renderer, once. Returns
// 0, or the exit status: 2 when the machine lacks the renderer the command line asks for.
int startRenderer(OffscreenShow& show, const CaptureOptions& options) {
    using headless::GLFailure;
    const GLFailure failure = show.createContext(options.width, options.height, options.renderer);
    switch (failure) {
        case GLFailure::None: break;
        case GLFailure::NoHardware:
        case GLFailure::SoftwareForced:
            fail(std::string(headless::describe(failure)) + " (--renderer software or auto draws in software)");
            return 2;
        case GLFailure::NoFramebuffer:
            return fail(std::string(headless::describe(failure)) + ": " + std::to_string(options.width) + "x" +
                        std::to_string(options.height));
        default: return fail(headless::describe(failure));
    }
    say("drawing with %s (%s)", show.rendererName().c_str(), show.softwareRenderer() ? "software" : "GPU");
    return 0;
}

// The demo's own start-up, so missing or broken data is reported with the demo's messages
// whatever was asked for, and before any output is made. Returns 0 or the exit status.
int startShow(OffscreenShow& show, const CaptureOptions& options, const std::string& dataDir) {
    if (const int status = startRenderer(show, options)) return status;
    if (!show.start()) return fail("the show could not start from the data in " + dataDir);
    hideLayers(options.hideScenes, options.hidePictures);
    return 0;
}

// The frames to run: to --end, or to the end of the `soundtrack`, which a video reads in any
// case. False after saying why there are none.
bool planRun(const CaptureOptions& options, const std::string& soundtrack, FramePlan* plan) {
    double endSeconds = options.end;
    const bool video = options.output == CaptureOutput::Video;
    if (video || (!options.hasEnd && options.output != CaptureOutput::Still)) {
        std::string error;
        const double length = soundtrackSeconds(soundtrack, &error);
        if (length < 0.0) {
            fail("can't read the soundtrack " + soundtrack + ": " + error +
                 (video ? "" : " (--end SEC sets the end without it)"));
            return false;
        }
        if (!options.hasEnd) endSeconds = length;
    }
    *plan = planFrames(options, endSeconds);
    if (plan->frameCount > plan->firstWritten || options.output == CaptureOutput::None) return true;
    fail("nothing to write: --start is at or after the end of the show");
    return false;
}

// The exit status of a run that has ended, its outputs finished or, when it stopped early,
// abandoned.
int endRun(const FramesRun& run, CaptureOutputs& outputs) {
    if (run.writeFailed) {
        outputs.abandon();
        return fail(run.error);
    }
    if (run.interrupted) {
        outputs.abandon();
        say("interrupted after %" PRId64 " frames; nothing unfinished was kept", run.framesShown);
        return 130;
    }
    return outputs.finish(run.framesShown);
}

}  // namespace

int main(int argc, char** argv) {
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc - 1, argv + 1, &options, &error)) {
        std::fprintf(stderr, "vesperine-capture: %s\nTry 'vesperine-capture --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }
    const std::string dataDir = moveIntoDataFolder(&options);
    if (dataDir.empty()) return 1;
    const std::string ffmpeg = options.output == CaptureOutput::Video ? findOnPath("ffmpeg") : "";
    if (options.output == CaptureOutput::Video && ffmpeg.empty())
        return fail("ffmpeg not found on PATH; a video is made with it (Debian package 'ffmpeg'), or use "
                    "--frames DIR for pictures");

    OffscreenShow show;
    if (const int status = startShow(show, options, dataDir)) return status;
    const std::string soundtrack = (fs::current_path() / resolveDataPath("data\\track.mp3")).string();
    FramePlan plan;
    if (!planRun(options, soundtrack, &plan)) return 1;

    CaptureOutputs outputs(options, plan);
    if (!outputs.open(ffmpeg, soundtrack, &error)) return fail(error);
    catchSignals();
    const FramesRun run = runFrames(show, options, plan, outputs, interrupted);
    return endRun(run, outputs);
}
