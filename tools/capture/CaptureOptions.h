// The command line of vesperine-capture: what to render (which frames, at what size and rate)
// and where it goes (a video, numbered pictures, one still, a contact sheet, a trace).
#pragma once

#include "app/headless/OffscreenGL.h"

#include <cstdint>
#include <string>
#include <vector>

enum class CaptureOutput {
    None,          // frames are only run (and traced when a trace file is given)
    Video,         // H.264 video with the soundtrack, through ffmpeg
    Frames,        // one numbered PNG per frame in a folder
    Still,         // one PNG of the frame at stillTime
    ContactSheet,  // one PNG with a labelled thumbnail from every segment
    FlashReport,   // no pictures: the flash analysis of the frames, as a text report
};

struct CaptureOptions {
    bool help = false;           // --help: print the usage and do nothing else
    std::string dataDir;         // empty: the folder that holds the program (as the demo uses)
    int fps = 60;                // frames per second: the refresh rate of the display imitated
    bool unpaced = false;        // --free-run: one step per frame at second n / fps
    int width = 640;             // picture size in pixels; also the launch size the show sees
    int height = 480;
    double start = 0.0;          // seconds: frames before it are run but not written
    bool hasEnd = false;         // false: run to the end of the soundtrack
    double end = 0.0;            // seconds, exclusive
    CaptureOutput output = CaptureOutput::None;
    std::string outputPath;      // the video, the frames folder, the still, the contact sheet or
                                 // the flash report
    double stillTime = 0.0;      // seconds, for CaptureOutput::Still
    std::string tracePath;       // empty: no trace; "-" writes it to standard output
    bool hideScenes = false;     // --hide scenes: the 3D scene passes run but leave no pixels
    bool hidePictures = false;   // --hide pictures: likewise the overlays and the tunnel
    std::string flashMapPath;    // --flash-map: with --flash-report, where each pixel's most
                                 // transitions in a second are drawn as a heat map
    bool palette = false;        // --palette: with --contact-sheet, also print the hue figures
                                 // of each segment's picture
    headless::Renderer renderer = headless::Renderer::Auto;  // --renderer: what draws
    std::string preset = "medium";  // --preset: x264's; medium keeps an archive's quality
};

// Reads the arguments after the program name. Returns false with a one-line reason in `error`
// for anything it does not understand or that does not fit together; `options` is then
// unspecified.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error);

// The text of --help.
const char* captureUsage();
// The options parseCaptureOptions reads besides --help, in the order --help lists them.
std::vector<std::string> captureOptionNames();

// Which frames a run covers. Frame n is what the display shows at second n / fps: the last step
// due by then (showStepOfFrame), or with --free-run the step run at that very time.
struct FramePlan {
    int64_t firstWritten = 0;  // the first frame that is written out
    int64_t frameCount = 0;    // frames 0 to frameCount - 1 are run
};

// The frames to run for `options` when the show ends at `endSeconds` (--end, or the end of the
// soundtrack). A still runs up to and including its own frame and writes only that one.
FramePlan planFrames(const CaptureOptions& options, double endSeconds);


// The step frame `frame` shows: the last step due at second frame / fps, or with --free-run
// the frame's own.
int64_t showStepOfFrame(const CaptureOptions& options, int64_t frame);
// The demoTime of step `step`: step / 60, or with --free-run step / fps.
float showStepTime(const CaptureOptions& options, int64_t step);
