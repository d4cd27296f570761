// vesperine-capture: renders the show offscreen with the demo's own start-up and frame loop,
// frame n at second n / fps, into a video with the soundtrack, numbered PNGs, one still, a
// contact sheet of the segments, and/or a per-frame trace of the show's state.
#include "base/DataFile.h"
#include "base/DataFolder.h"
#include "app/ShowSeek.h"
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "tools/capture/Capture.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/ContactSheet.h"
#include "tools/capture/HiddenLayers.h"
#include "tools/capture/Lightness.h"
#include "tools/capture/PngFile.h"
#include "tools/capture/Progress.h"
#include "tools/capture/Soundtrack.h"
#include "demo/Trace.h"
#include "tools/capture/VideoEncoder.h"
#include "tools/flashcheck/FlashAnalysis.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef VESPERINE_INSTALLED_DATA
#define VESPERINE_INSTALLED_DATA "../share/vesperine"
#endif

namespace {

volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

int fail(const std::string& message) {
    std::fprintf(stderr, "vesperine-capture: %s\n", message.c_str());
    return 1;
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

// True when a file can be created in `folder`; tried for real, since permissions alone do not
// tell (a read-only file system, or root).
bool canCreateIn(const std::string& folder, std::string* reason) {
    std::string probe = folder + "/.vesperine-capture-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

// Checks before any frame is drawn that `path` can be written as a file.
bool checkOutputFile(const std::string& path, std::string* error) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        *error = "can't write " + path + ": it is a folder";
        return false;
    }
    const fs::path parent = fs::path(path).parent_path();
    std::string reason;
    if (!fs::is_directory(parent, ec)) {
        *error = "can't write " + path + ": no folder " + parent.string();
        return false;
    }
    if (!canCreateIn(parent.string(), &reason)) {
        *error = "can't write " + path + ": " + reason;
        return false;
    }
    return true;
}

bool prepareFramesFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        *error = "can't make the folder " + folder + (ec ? ": " + ec.message() : ": not a folder");
        return false;
    }
    std::string reason;
    if (!canCreateIn(folder, &reason)) {
        *error = "can't write into " + folder + ": " + reason;
        return false;
    }
    return true;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

std::string framePath(const std::string& folder, int64_t frame) {
    char name[48];
    std::snprintf(name, sizeof name, "/frame%06" PRId64 ".png", frame);
    return folder + name;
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
    std::fprintf(stderr, "vesperine-capture: drawing with %s (%s)\n", show.rendererName().c_str(),
                 show.softwareRenderer() ? "software" : "GPU");
    return 0;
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

    // Every path the viewer gave is taken relative to where the tool was started; the show's
    // own data paths are relative to the data folder, which becomes the working directory.
    options.outputPath = absolute(options.outputPath);
    options.tracePath = absolute(options.tracePath);
    options.flashMapPath = absolute(options.flashMapPath);
    // By default the demo's own data: beside the program in a build, or where it is installed.
    std::string dataDir = absolute(options.dataDir);
    if (dataDir.empty()) {
        dataDir = findDataFolder(programFolder(), VESPERINE_INSTALLED_DATA);
        if (dataDir.empty())
            return fail("no data folder beside the program (nor " + std::string(VESPERINE_INSTALLED_DATA) +
                        " from it); give --data DIR");
    }
    if (chdir(dataDir.c_str()) != 0)
        return fail("can't use the data folder " + dataDir + ": " + std::strerror(errno));

    std::string ffmpeg;
    if (options.output == CaptureOutput::Video) {
        ffmpeg = findOnPath("ffmpeg");
        if (ffmpeg.empty())
            return fail("ffmpeg not found on PATH; a video is made with it (Debian package "
                        "'ffmpeg'), or use --frames DIR for pictures");
    }
    // The demo's own start-up comes first, so missing or broken data is reported with the
    // demo's messages whatever was asked for, and before any output is made.
    OffscreenShow show;
    if (const int status = startRenderer(show, options)) return status;
    if (!show.start()) return fail("the show could not start from the data in " + dataDir);
    hideLayers(options.hideScenes, options.hidePictures);

    const std::string soundtrack = (fs::current_path() / resolveDataPath("data\\track.mp3")).string();
    double endSeconds = options.end;
    const bool needsSoundtrack = options.output == CaptureOutput::Video ||
                                 (!options.hasEnd && options.output != CaptureOutput::Still);
    if (needsSoundtrack) {
        const double length = soundtrackSeconds(soundtrack, &error);
        if (length < 0.0)
            return fail("can't read the soundtrack " + soundtrack + ": " + error +
                        (options.output == CaptureOutput::Video ? ""
                                                                : " (--end SEC sets the end without it)"));
        if (!options.hasEnd) endSeconds = length;
    }
    const FramePlan plan = planFrames(options, endSeconds);
    if (plan.frameCount <= plan.firstWritten && options.output != CaptureOutput::None)
        return fail("nothing to write: --start is at or after the end of the show");

    // The outputs are checked (and a frames folder made) before the first frame, so a mistake
    // costs no rendering.
    switch (options.output) {
        case CaptureOutput::Video:
        case CaptureOutput::Still:
        case CaptureOutput::ContactSheet:
            if (!checkOutputFile(options.outputPath, &error)) return fail(error);
            break;
        case CaptureOutput::Frames:
            if (!prepareFramesFolder(options.outputPath, &error)) return fail(error);
            break;
        case CaptureOutput::FlashReport:
            if (options.outputPath != "-" && !checkOutputFile(options.outputPath, &error))
                return fail(error);
            break;
        case CaptureOutput::None:
            break;
    }

    FILE* trace = nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> traceFile(nullptr, std::fclose);
    if (options.tracePath == "-") {
        trace = stdout;
    } else if (!options.tracePath.empty()) {
        traceFile.reset(std::fopen(options.tracePath.c_str(), "w"));
        if (!traceFile) return fail("can't write " + options.tracePath + ": " + std::strerror(errno));
        trace = traceFile.get();
    }

    VideoEncoder video;
    if (options.output == CaptureOutput::Video) {
        VideoSettings settings;
        settings.ffmpeg = ffmpeg;
        settings.outputPath = options.outputPath;
        settings.audioPath = soundtrack;
        settings.width = options.width;
        settings.height = options.height;
        settings.fps = options.fps;
        settings.preset = options.preset;
        settings.audioStart = static_cast<double>(plan.firstWritten) / options.fps;
        settings.duration = static_cast<double>(plan.frameCount - plan.firstWritten) / options.fps;
        if (!video.open(settings, &error)) return fail(error);
    }
    std::unique_ptr<ContactSheet> sheet;
    if (options.output == CaptureOutput::ContactSheet)
        sheet = std::make_unique<ContactSheet>(options.width, options.height);
    std::unique_ptr<LookFigures> look;  // --palette measures every frame, not only the sheet's
    if (sheet && options.palette) look = std::make_unique<LookFigures>();
    std::unique_ptr<flash::FlashAnalyser> flashes;
    if (options.output == CaptureOutput::FlashReport)
        flashes = std::make_unique<flash::FlashAnalyser>(options.width, options.height, options.fps);

    std::signal(SIGPIPE, SIG_IGN);  // a stopped ffmpeg shows up as a failed write
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Frame n shows one step of the show (showStepOfFrame); the steps that no frame shows are
    // only run, as a player runs them between two frames of a slow display. A step is drawn in
    // full only when a frame that shows it has its picture used: a frame whose picture goes
    // nowhere is only run too (OffscreenShow::runFrame), and the show, its random sequence and
    // the trace come out the same, at a fraction of the cost. A run without a picture output
    // still draws every frame from --start on, for whatever reads the picture as the show runs.
    const auto pictureUsed = [&](int64_t n) {
        if (n < plan.firstWritten) return false;
        if (!sheet || look) return true;
        const float t = showStepTime(options, showStepOfFrame(options, n));
        return sheet->wants(cuedSegment(t), t);
    };

    ProgressBar progress(plan.frameCount);
    int64_t nextStep = 0;     // the first step not run yet
    int64_t framesShown = 0;  // frames whose step has run
    int64_t firstFrame = 0;   // the first frame run
    // A later start is reached by a seek, as the players reach it: the show of 60 steps a
    // second is put before the first written frame's step at once. A trace, which reports every
    // step from the first, runs them all.
    if (plan.firstWritten > 0 && !options.unpacedLoop && !trace) {
        const int64_t step = showStepOfFrame(options, plan.firstWritten);
        ShowSeeker seeker(showState);
        if (seeker.seek(step)) {
            nextStep = step;
            firstFrame = framesShown = plan.firstWritten;
        }
    }
    bool loopEnded = false;
    for (int64_t n = firstFrame; n < plan.frameCount && !interrupted && !loopEnded; ++n) {
        const int64_t shown = showStepOfFrame(options, n);
        if (shown >= nextStep) {
            bool drawn = false;  // some frame that shows this step uses its picture
            for (int64_t k = n; k < plan.frameCount && showStepOfFrame(options, k) == shown && !drawn; ++k)
                drawn = pictureUsed(k);
            for (; nextStep <= shown; ++nextStep) {
                const bool last = nextStep == shown;
                if (!show.runFrameAt(showStepTime(options, nextStep), last && drawn)) {
                    std::fprintf(stderr, "vesperine-capture: the show's loop ended at step %" PRId64 "\n",
                                 nextStep);
                    loopEnded = true;
                    break;
                }
                if (trace) {
                    TraceRecord record = readTraceRecord(nextStep);
                    record.drawn = last;
                    const std::string line = formatTraceLine(record);
                    std::fputs(line.c_str(), trace);
                    std::fputc('\n', trace);
                }
            }
            if (loopEnded) break;
        }
        ++framesShown;
        if (n >= plan.firstWritten) {
            bool ok = true;
            switch (options.output) {
                case CaptureOutput::Video: ok = video.writeFrame(show.pixels(), &error); break;
                case CaptureOutput::Frames:
                    ok = writePng(framePath(options.outputPath, n), show.pixels(), options.width,
                                  options.height, 3, &error);
                    break;
                case CaptureOutput::Still:
                    ok = writePng(options.outputPath, show.pixels(), options.width, options.height, 6,
                                  &error);
                    break;
                case CaptureOutput::ContactSheet:
                    sheet->offer(showState.timelineState, showState.demoTime, show.pixels());
                    if (look) look->offer(showState.timelineState, showState.demoTime, show.pixels(), options.width, options.height);
                    break;
                case CaptureOutput::FlashReport: flashes->addFrame(show.pixels()); break;
                case CaptureOutput::None: break;
            }
            if (!ok) {
                progress.finish();
                video.abandon();
                return fail(error);
            }
        }
        progress.update(n + 1);
    }
    progress.finish();

    if (interrupted) {
        video.abandon();
        std::fprintf(stderr, "vesperine-capture: interrupted after %" PRId64 " frames; nothing "
                             "unfinished was kept\n", framesShown);
        return 130;
    }
    if (options.output == CaptureOutput::Video && !video.finish(&error)) return fail(error);
    if (sheet) {
        if (!sheet->write(options.outputPath, &error)) return fail(error);
        if (options.palette && std::fputs((sheet->paletteTable() + look->report()).c_str(), stdout) < 0)
            return fail("can't write the palette figures to standard output");
        if (sheet->segmentsTaken() < ContactSheet::segmentCount)
            std::fprintf(stderr, "vesperine-capture: %d of %d segments were reached before the end\n",
                         sheet->segmentsTaken(), ContactSheet::segmentCount);
    }
    if (trace) {
        const bool bad = std::fflush(trace) != 0 || std::ferror(trace);
        if (bad) return fail("can't write the trace " + options.tracePath + ": " + std::strerror(errno));
        if (traceFile && std::fclose(traceFile.release()) != 0)
            return fail("can't write the trace " + options.tracePath + ": " + std::strerror(errno));
    }

    const int64_t written = framesShown > plan.firstWritten ? framesShown - plan.firstWritten : 0;
    if (flashes) {
        // A verdict speaks for every frame asked for, or there is none.
        if (framesShown < plan.frameCount)
            return fail("no flash verdict: the show's loop ended after " + std::to_string(framesShown) +
                        " of " + std::to_string(plan.frameCount) + " frames (" +
                        secondsText(static_cast<double>(framesShown) / options.fps) + " of " +
                        secondsText(static_cast<double>(plan.frameCount) / options.fps) + " s)");
        flash::FlashReport report = flashes->report();
        report.startSeconds = static_cast<double>(plan.firstWritten) / options.fps;
        const std::string text = report.format();
        if (options.outputPath == "-") {
            std::fputs(text.c_str(), stdout);
            if (std::fflush(stdout) != 0) return fail("can't write the flash report to standard output");
        } else {
            std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(options.outputPath.c_str(), "w"),
                                                      std::fclose);
            const bool ok = file && std::fputs(text.c_str(), file.get()) >= 0 &&
                            std::fclose(file.release()) == 0;
            if (!ok) return fail("can't write " + options.outputPath + ": " + std::strerror(errno));
        }
        if (!options.flashMapPath.empty()) {
            const std::vector<uint8_t> map = flashes->heatMap();
            std::string error;
            if (!writePng(options.flashMapPath, map.data(), options.width, options.height, 6, &error))
                return fail(error);
        }
        std::fprintf(stderr, "vesperine-capture: flash report of %" PRId64 " frames (%dx%d at %d fps): %s\n",
                     written, options.width, options.height, options.fps, report.verdict().c_str());
        return report.passes() ? 0 : 1;
    }
    switch (options.output) {
        case CaptureOutput::Video:
        case CaptureOutput::Frames:
            std::fprintf(stderr, "vesperine-capture: wrote %s (%" PRId64 " frames, %dx%d at %d fps)\n",
                         options.outputPath.c_str(), written, options.width, options.height, options.fps);
            break;
        case CaptureOutput::Still:
        case CaptureOutput::ContactSheet:
            std::fprintf(stderr, "vesperine-capture: wrote %s\n", options.outputPath.c_str());
            break;
        case CaptureOutput::None:
        case CaptureOutput::FlashReport:
            std::fprintf(stderr, "vesperine-capture: ran %" PRId64 " frames\n", framesShown);
            break;
    }
    return 0;
}
