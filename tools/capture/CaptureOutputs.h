// Where a capture's frames go: the one output asked for (a video, numbered pictures, a still, a
// contact sheet or a flash report) and the trace. All are checked and opened before the first
// frame, so a mistake costs no rendering, and finished and reported once the frames have run.
#pragma once

#include "tools/capture/CaptureOptions.h"
#include "tools/capture/ContactSheet.h"
#include "tools/capture/Lightness.h"
#include "tools/capture/VideoEncoder.h"
#include "tools/flashcheck/FlashAnalysis.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CaptureOutputs {
public:
    // `options` and `plan` are kept by reference and must outlive the outputs.
    CaptureOutputs(const CaptureOptions& options, const FramePlan& plan);
    CaptureOutputs(const CaptureOutputs&) = delete;
    CaptureOutputs& operator=(const CaptureOutputs&) = delete;

    // Checks that the output can be written (a frames folder is made), opens the trace, and for
    // a video starts `ffmpeg` with the `soundtrack` of the frames planned. False with the
    // reason in `error`; nothing is written then.
    bool open(const std::string& ffmpeg, const std::string& soundtrack, std::string* error);

    bool tracing() const { return trace_ != nullptr; }
    // Whether frame `frame`'s picture goes anywhere, so whether the step it shows is drawn.
    bool usesPicture(int64_t frame) const;
    // Writes the trace line of step `step`, just run (`drawn`: some frame shows it); nothing
    // without a trace.
    void traceStep(int64_t step, bool drawn);
    // Hands over frame `frame`'s picture (RGB, top row first), for a frame from the first
    // written on, with the show's state after the frame's step. False with a reason when it
    // could not be written.
    bool writeFrame(int64_t frame, const uint8_t* pixels, std::string* error);

    // Ends a run that went through: the video put in place, the sheet and the flash report
    // written, the trace closed, and what was made said on standard error; `framesShown` frames
    // ran (fewer than planned when the show's loop ended early). Returns the exit status.
    int finish(int64_t framesShown);
    // Ends a run that stopped before its end: the video is stopped and removed (as it is when
    // the outputs go unfinished); the trace keeps the steps that ran.
    void abandon() { video_.abandon(); }

private:
    bool openTrace(std::string* error);
    bool openVideo(const std::string& ffmpeg, const std::string& soundtrack, std::string* error);
    int finishSheet();
    int closeTrace();
    int finishFlashReport(int64_t framesShown);
    void sayWritten(int64_t framesShown) const;
    int64_t framesWritten(int64_t framesShown) const;

    const CaptureOptions& options_;
    const FramePlan& plan_;
    FILE* trace_ = nullptr;  // the trace file or standard output
    std::unique_ptr<FILE, int (*)(FILE*)> traceFile_{nullptr, std::fclose};
    VideoEncoder video_;
    std::unique_ptr<ContactSheet> sheet_;
    std::unique_ptr<LookFigures> look_;  // --palette's lightness and title figures
    std::unique_ptr<flash::FlashAnalyser> flashes_;
};
