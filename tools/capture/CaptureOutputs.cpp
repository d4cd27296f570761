// The capture's outputs: checked before the first frame, fed frame by frame, finished and said.
#include "tools/capture/CaptureOutputs.h"

#include "demo/ShowState.h"
#include "demo/ShowTime.h"
#include "demo/Timeline.h"
#include "demo/Trace.h"
#include "tools/capture/PngFile.h"
#include "tools/capture/ToolMessages.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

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
    // The error_code overloads keep a missing or unreadable path from throwing; a failed query
    // counts as not a folder, so the checks below report it.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        *error = "can't write " + path + ": it is a folder";
        return false;
    }
    // The folder that must hold the file is only checked here, never created, unlike a frames
    // folder.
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

// Makes the frames folder with any missing parents, then proves a file can be created in it; an
// existing folder is accepted as it is.
bool prepareFramesFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // is_directory decides rather than the result of create_directories, which is false with no
    // error for a folder that already exists; ec only supplies the reason when it holds one.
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

// Runs before any frame is drawn, by output kind; None writes nothing, so it always passes.
bool checkOutput(const CaptureOptions& options, std::string* error) {
    switch (options.output) {
        case CaptureOutput::Video:
        case CaptureOutput::Still:
        case CaptureOutput::ContactSheet: return checkOutputFile(options.outputPath, error);
        case CaptureOutput::Frames: return prepareFramesFolder(options.outputPath, error);
        case CaptureOutput::FlashReport:
            // "-" sends the flash report to standard output, which needs no file check.
            return options.outputPath == "-" || checkOutputFile(options.outputPath, error);
        case CaptureOutput::None: break;
    }
    return true;
}

// Two decimals for messages: 12.3456 seconds gives "12.35".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Zero-padded to six digits so the files sort by name in frame order: frame 42 becomes folder +
// "/frame000042.png"; larger numbers only grow wider.
std::string framePath(const std::string& folder, int64_t frame) {
    char name[48];
    std::snprintf(name, sizeof name, "/frame%06" PRId64 ".png", frame);
    return folder + name;
}

// Writes the flash report `text` to `path`, or to standard output for "-". False with the
// reason in `error`.
bool writeReport(const std::string& path, const std::string& text, std::string* error) {
    if (path == "-") {
        std::fputs(text.c_str(), stdout);
        if (std::fflush(stdout) == 0) return true;
        *error = "can't write the flash report to standard output";
        return false;
    }
    // The unique_ptr closes the file when fputs fails; on success release hands it to fclose,
    // whose result is checked because buffered text may only fail to reach the file when it is
    // closed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), std::fclose);
    const bool ok = file && std::fputs(text.c_str(), file.get()) >= 0 && std::fclose(file.release()) == 0;
    if (!ok) *error = "can't write " + path + ": " + std::strerror(errno);
    return ok;
}

}  // namespace

CaptureOutputs::CaptureOutputs(const CaptureOptions& options, const FramePlan& plan)
    : options_(options), plan_(plan) {}

bool CaptureOutputs::open(const std::string& ffmpeg, const std::string& soundtrack, std::string* error) {
    // The output is checked before the trace and the video are opened, so a bad output path fails
    // before ffmpeg is started or a trace file is created.
    if (!checkOutput(options_, error) || !openTrace(error)) return false;
    if (options_.output == CaptureOutput::Video && !openVideo(ffmpeg, soundtrack, error)) return false;
    if (options_.output == CaptureOutput::ContactSheet)
        sheet_ = std::make_unique<ContactSheet>(options_.width, options_.height);
    // --palette measures every frame, not only the sheet's.
    if (sheet_ && options_.palette) look_ = std::make_unique<LookFigures>();
    // The analyser is given the frame size and rate so it can follow each pixel over the frames of
    // a second, which the heat map later draws.
    if (options_.output == CaptureOutput::FlashReport)
        flashes_ = std::make_unique<flash::FlashAnalyser>(options_.width, options_.height, options_.fps);
    return true;
}

bool CaptureOutputs::openTrace(std::string* error) {
    // For "-" the trace shares standard output and traceFile_ stays empty, so closeTrace only
    // flushes it; for a path, traceFile_ owns the file and trace_ borrows it.
    if (options_.tracePath == "-") {
        trace_ = stdout;
    } else if (!options_.tracePath.empty()) {
        traceFile_.reset(std::fopen(options_.tracePath.c_str(), "w"));
        if (!traceFile_) {
            *error = "can't write " + options_.tracePath + ": " + std::strerror(errno);
            return false;
        }
        trace_ = traceFile_.get();
    }
    return true;
}

// The video's sound is the soundtrack's stretch under the frames written.
bool CaptureOutputs::openVideo(const std::string& ffmpeg, const std::string& soundtrack, std::string* error) {
    VideoSettings settings;
    settings.ffmpeg = ffmpeg;
    settings.outputPath = options_.outputPath;
    settings.audioPath = soundtrack;
    settings.width = options_.width;
    settings.height = options_.height;
    settings.fps = options_.fps;
    settings.preset = options_.preset;
    // The sound starts at the first written frame and lasts as long as the frames from there to
    // the end: firstWritten 120 and frameCount 720 give 600 frames of sound.
    settings.audioStart = frameSeconds(plan_.firstWritten, options_.fps);
    settings.duration = frameSeconds(plan_.frameCount - plan_.firstWritten, options_.fps);
    return video_.open(settings, error);
}

// A contact sheet takes its pictures from the first second of each segment: the other frames
// need none, unless --palette measures them.
bool CaptureOutputs::usesPicture(int64_t frame) const {
    // Frames before the first written are run only for the show's state, so none needs a picture.
    if (frame < plan_.firstWritten) return false;
    // Every output but the contact sheet uses each written frame, and --palette measures each one
    // too, so only a sheet without --palette filters frames.
    if (!sheet_ || look_) return true;
    // The time is taken from the step this frame shows and the segment from the timeline at that
    // time, so the sheet is asked before the step runs, about the same frame offer will later
    // receive.
    const float t = showStepTime(options_, showStepOfFrame(options_, frame));
    return sheet_->wants(cuedSegment(t), t);
}

void CaptureOutputs::traceStep(int64_t step, bool drawn) {
    if (!trace_) return;
    // drawn is set here because only the caller knows whether a frame showed this step.
    TraceRecord record = readTraceRecord(step);
    record.drawn = drawn;
    const std::string line = formatTraceLine(record);
    std::fputs(line.c_str(), trace_);
    std::fputc('\n', trace_);
}

bool CaptureOutputs::writeFrame(int64_t frame, const uint8_t* pixels, std::string* error) {
    const int width = options_.width, height = options_.height;
    switch (options_.output) {
        case CaptureOutput::Video: return video_.writeFrame(pixels, error);
        case CaptureOutput::Frames:
            return writePng(framePath(options_.outputPath, frame), pixels, width, height, 3, error);
        case CaptureOutput::Still: return writePng(options_.outputPath, pixels, width, height, 6, error);
        case CaptureOutput::ContactSheet:
            // The sheet and the figures take the segment and time from the shared showState, which
            // the caller leaves at this frame's step; they are given no frame number.
            sheet_->offer(showState.timelineState, showState.demoTime, pixels);
            if (look_) look_->offer(showState.timelineState, showState.demoTime, pixels, width, height);
            break;
        case CaptureOutput::FlashReport: flashes_->addFrame(pixels); break;
        case CaptureOutput::None: break;
    }
    return true;
}

// Each stage returns at its first nonzero status, leaving later outputs unfinished; a flash report
// ends the run with its own pass or fail status instead of the written message.
int CaptureOutputs::finish(int64_t framesShown) {
    std::string error;
    if (options_.output == CaptureOutput::Video && !video_.finish(&error)) return fail(error);
    if (sheet_) {
        if (const int status = finishSheet()) return status;
    }
    if (trace_) {
        if (const int status = closeTrace()) return status;
    }
    if (flashes_) return finishFlashReport(framesShown);
    sayWritten(framesShown);
    return 0;
}

int CaptureOutputs::finishSheet() {
    std::string error;
    if (!sheet_->write(options_.outputPath, &error)) return fail(error);
    // look_ exists here, since open makes it whenever the sheet and --palette are both set; the
    // hue table and the lightness report go out as one text.
    if (options_.palette && std::fputs((sheet_->paletteTable() + look_->report()).c_str(), stdout) < 0)
        return fail("can't write the palette figures to standard output");
    // A run that ends early or an earlier --end leaves later segments out; that is said but is not
    // an error.
    if (sheet_->segmentsTaken() < ContactSheet::segmentCount)
        say("%d of %d segments were reached before the end", sheet_->segmentsTaken(), ContactSheet::segmentCount);
    return 0;
}

int CaptureOutputs::closeTrace() {
    // ferror also catches a write that failed earlier in the run, which a last successful fflush
    // would not show; standard output is flushed but never closed.
    const bool bad = std::fflush(trace_) != 0 || std::ferror(trace_);
    if (bad || (traceFile_ && std::fclose(traceFile_.release()) != 0))
        return fail("can't write the trace " + options_.tracePath + ": " + std::strerror(errno));
    return 0;
}

// A verdict speaks for every frame asked for, or there is none.
int CaptureOutputs::finishFlashReport(int64_t framesShown) {
    const int fps = options_.fps;
    // A verdict over part of the frames could pass a stretch never analysed, so a run whose loop
    // ended early fails: 300 of 600 planned frames gives no report at all.
    if (framesShown < plan_.frameCount)
        return fail("no flash verdict: the show's loop ended after " + std::to_string(framesShown) + " of " +
                    std::to_string(plan_.frameCount) + " frames (" + secondsText(frameSeconds(framesShown, fps)) +
                    " of " + secondsText(frameSeconds(plan_.frameCount, fps)) + " s)");
    flash::FlashReport report = flashes_->report();
    // The report's seconds count from the first written frame, since only frames from there on
    // reach the analyser through writeFrame.
    report.startSeconds = frameSeconds(plan_.firstWritten, fps);
    std::string error;
    if (!writeReport(options_.outputPath, report.format(), &error)) return fail(error);
    if (!options_.flashMapPath.empty()) {
        const std::vector<uint8_t> map = flashes_->heatMap();
        if (!writePng(options_.flashMapPath, map.data(), options_.width, options_.height, 6, &error))
            return fail(error);
    }
    say("flash report of %" PRId64 " frames (%dx%d at %d fps): %s", framesWritten(framesShown), options_.width,
        options_.height, fps, report.verdict().c_str());
    // A failing verdict exits with 1, so a script can tell it from a run whose frames pass.
    return report.passes() ? 0 : 1;
}

void CaptureOutputs::sayWritten(int64_t framesShown) const {
    switch (options_.output) {
        case CaptureOutput::Video:
        case CaptureOutput::Frames:
            say("wrote %s (%" PRId64 " frames, %dx%d at %d fps)", options_.outputPath.c_str(),
                framesWritten(framesShown), options_.width, options_.height, options_.fps);
            break;
        case CaptureOutput::Still:
        case CaptureOutput::ContactSheet: say("wrote %s", options_.outputPath.c_str()); break;
        case CaptureOutput::None:
        case CaptureOutput::FlashReport: say("ran %" PRId64 " frames", framesShown); break;
    }
}

int64_t CaptureOutputs::framesWritten(int64_t framesShown) const {
    // Frames before firstWritten are run but not written: with firstWritten 120, a loop that ended
    // after 100 frames gives 0, and 300 frames give 180.
    return framesShown > plan_.firstWritten ? framesShown - plan_.firstWritten : 0;
}
