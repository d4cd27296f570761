// Parsing of the vesperine-capture command line.
#include "tools/capture/CaptureOptions.h"

#include "demo/ShowTime.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The largest picture side accepted; every GL renderer makes framebuffers this large.
constexpr int maxSide = 8192;
constexpr int maxFps = 1000;
// Seconds of show time a run may cover: far beyond the soundtrack, small enough that frame
// numbers never overflow.
constexpr double maxSeconds = 24.0 * 3600.0;

bool parseSeconds(const char* text, double* value) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > maxSeconds) return false;
    *value = v;
    return true;
}

bool parseInt(const char* text, int lowest, int highest, int* value) {
    if (*text < '0' || *text > '9') return false;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lowest || v > highest) return false;
    *value = static_cast<int>(v);
    return true;
}

bool parseSize(const char* text, int* width, int* height) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string w(text, x);
    return parseInt(w.c_str(), 1, maxSide, width) && parseInt(x + 1, 1, maxSide, height);
}

}  // namespace

const char* captureUsage() {
    return "Usage: vesperine-capture [--data DIR] [--fps N] [--free-run] [--size WxH] [--start SEC]\n"
           "         [--end SEC] [--video FILE.mp4 | --frames DIR | --still SEC --output FILE.png |\n"
           "          --contact-sheet FILE.png | --flash-report FILE] [--trace FILE]\n"
           "         [--hide scenes|pictures] [--palette] [--flash-map FILE.png]\n"
           "         [--renderer auto|software|hardware] [--preset NAME]\n"
           "\n"
           "Renders \"Tarnquil : Vesperine\" offscreen, frame by frame, with the same start-up and\n"
           "frame loop as the demo. The show moves in steps of 1/60 s, as the demo plays it on\n"
           "any display: frame n is what a display of fps Hz shows at second n / fps, the last\n"
           "step due by then; the steps in between are run without pictures. No window, no sound\n"
           "output.\n"
           "\n"
           "  --data DIR            folder holding data/ and gfx/ (default: the demo's data,\n"
           "                        beside this program in a build, or ../share/vesperine\n"
           "                        from it when installed)\n"
           "  --fps N               frames per second, 1 to 1000 (default 60): the refresh rate\n"
           "                        of the display being imitated; at 30 every second step is\n"
           "                        shown, at 144 a step is shown on two or three frames\n"
           "  --free-run            the demo's --free-run instead: one step per frame at second\n"
           "                        n / fps, so the show's motion follows the frame rate (the\n"
           "                        flash check covers the paced show only)\n"
           "  --size WxH            picture size (default 640x480; e.g. 800x600, 1024x768,\n"
           "                        1280x720, 1920x1080)\n"
           "  --start SEC           first second written (default 0); earlier frames still run,\n"
           "                        since the show's state is built frame by frame\n"
           "  --end SEC             second to stop at, exclusive (default: the end of the\n"
           "                        soundtrack data/track.mp3)\n"
           "  --video FILE.mp4      an H.264 video with the soundtrack muxed in (needs ffmpeg;\n"
           "                        width and height must be even)\n"
           "  --frames DIR          one PNG per frame, DIR/frame000000.png, numbered by frame\n"
           "  --still SEC           with --output FILE.png: one picture of the frame at SEC\n"
           "  --output FILE.png     where --still writes its picture\n"
           "  --contact-sheet FILE.png\n"
           "                        one PNG with a labelled thumbnail from every segment\n"
           "  --flash-report FILE   no pictures: every frame from --start to --end is analysed\n"
           "                        for photosensitive flashing as vesperine-flashcheck does\n"
           "                        (WCAG 2.2 SC 2.3.1, general and red flashes) and the\n"
           "                        report is written to FILE (\"-\": standard output); the\n"
           "                        verdict is printed; exit status 1 when some second\n"
           "                        exceeds the thresholds\n"
           "  --flash-map FILE.png  with --flash-report: a heat map of where the flashing lies,\n"
           "                        each pixel coloured by the most transitions it made in any\n"
           "                        one second: black 0 or 1, blue 2, teal 3, green 4, yellow\n"
           "                        5, orange 6, red 7 or more (a flash over a quarter of a\n"
           "                        window fails); white where its red transitions reach 7\n"
           "  --trace FILE          one JSON object per step run and line: frame (the step),\n"
           "                        drawn (false for a step only run), t, state, frame\n"
           "                        counters, effect variables, random state (\"-\": standard\n"
           "                        output); alone, frames are run and traced but not written\n"
           "  --hide scenes         the 3D scenes leave no pixels: their passes still run, so\n"
           "                        every frame number, random draw and cut is the full show's\n"
           "  --hide pictures       likewise for the pictures: background, overlays, flashes and\n"
           "                        the tunnel (may be given for both groups)\n"
           "  --palette             with --contact-sheet: also print, per segment, the mean\n"
           "                        hue of its picture weighted by saturation x value and the\n"
           "                        share of that weight in each sixth of the hue circle;\n"
           "                        then, over every frame drawn, each segment's lightness\n"
           "                        (L* percentiles, shares below 15 and above 80, the mean\n"
           "                        step between neighbours) and the title's contrast\n"
           "  --renderer WHICH      what draws: auto (default) a GPU where EGL finds one, else\n"
           "                        Mesa's software renderer, as LIBGL_ALWAYS_SOFTWARE=1 asks;\n"
           "                        software; or hardware, which fails with exit status 2 on a\n"
           "                        machine without a GPU. The renderer is named on standard\n"
           "                        error\n"
           "  --preset NAME         with --video: x264's preset, ultrafast, superfast, veryfast,\n"
           "                        faster, fast, medium, slow, slower or veryslow (default\n"
           "                        medium, for an archive; the faster ones spend less time\n"
           "                        and more bytes on the same quality)\n"
           "  --help                this text\n"
           "\n"
           "A progress bar is shown on a terminal. Exit status: 0 done, 1 failed (missing data,\n"
           "unwritable output, ffmpeg missing or failing, no GL driver; with --flash-report also\n"
           "a show that exceeds the flash thresholds, after the report is written), 2 bad command\n"
           "line or a renderer the machine does not have.\n";
}

bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error) {
    *options = CaptureOptions();
    bool hasStart = false, hasOutputFile = false, hasStill = false, hasPreset = false;
    int outputs = 0;

    for (int i = 0; i < argc; ++i) {
        std::string name = argv[i];
        std::string inlineValue;
        bool hasInlineValue = false;
        const std::size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
            hasInlineValue = true;
        }
        if (name == "--help" || name == "-h") {
            options->help = true;
            return true;
        }
        if (name == "--free-run") {
            if (hasInlineValue) {
                *error = "--free-run takes no value";
                return false;
            }
            options->unpacedLoop = true;
            continue;
        }
        if (name == "--palette" && !hasInlineValue) {
            options->palette = true;
            continue;
        }
        static const char* const withValue[] = {"--data",  "--fps",    "--size",   "--start",
                                                "--end",   "--video",  "--frames", "--still",
                                                "--output", "--contact-sheet", "--trace",
                                                "--hide", "--flash-report", "--flash-map",
                                                "--renderer", "--preset"};
        bool known = false;
        for (const char* n : withValue) known = known || name == n;
        if (!known) {
            *error = "unknown option '" + std::string(argv[i]) + "'";
            return false;
        }
        std::string value;
        if (hasInlineValue) {
            value = inlineValue;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            *error = name + " needs a value";
            return false;
        }
        const char* v = value.c_str();

        if (name == "--data") {
            if (value.empty()) { *error = "--data needs a folder"; return false; }
            options->dataDir = value;
        } else if (name == "--fps") {
            if (!parseInt(v, 1, maxFps, &options->fps)) {
                *error = "--fps takes a whole number from 1 to 1000, not '" + value + "'";
                return false;
            }
        } else if (name == "--size") {
            if (!parseSize(v, &options->width, &options->height)) {
                *error = "--size takes WIDTHxHEIGHT, each from 1 to 8192, not '" + value + "'";
                return false;
            }
        } else if (name == "--start" || name == "--end" || name == "--still") {
            double seconds = 0.0;
            if (!parseSeconds(v, &seconds)) {
                *error = name + " takes seconds from 0 to 86400, not '" + value + "'";
                return false;
            }
            if (name == "--start") { options->start = seconds; hasStart = true; }
            if (name == "--end") { options->end = seconds; options->hasEnd = true; }
            if (name == "--still") {
                options->stillTime = seconds;
                hasStill = true;
                options->output = CaptureOutput::Still;
                ++outputs;
            }
        } else if (name == "--output") {
            if (value.empty()) { *error = "--output needs a file name"; return false; }
            options->outputPath = value;
            hasOutputFile = true;
        } else if (name == "--hide") {
            if (value == "scenes") {
                options->hideScenes = true;
            } else if (value == "pictures") {
                options->hidePictures = true;
            } else {
                *error = "--hide takes 'scenes' or 'pictures', not '" + value + "'";
                return false;
            }
        } else if (name == "--renderer") {
            if (value == "auto") {
                options->renderer = headless::Renderer::Auto;
            } else if (value == "software") {
                options->renderer = headless::Renderer::Software;
            } else if (value == "hardware") {
                options->renderer = headless::Renderer::Hardware;
            } else {
                *error = "--renderer takes 'auto', 'software' or 'hardware', not '" + value + "'";
                return false;
            }
        } else if (name == "--preset") {
            static const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                  "medium",    "slow",      "slower",   "veryslow"};
            bool knownPreset = false;
            for (const char* preset : presets) knownPreset = knownPreset || value == preset;
            if (!knownPreset) {
                *error = "--preset takes one of x264's presets, ultrafast to veryslow, not '" + value + "'";
                return false;
            }
            options->preset = value;
            hasPreset = true;
        } else if (name == "--flash-map") {
            if (value.empty()) { *error = "--flash-map needs a file name"; return false; }
            options->flashMapPath = value;
        } else if (name == "--trace") {
            if (value.empty()) { *error = "--trace needs a file name"; return false; }
            options->tracePath = value;
        } else {  // the outputs that name their own destination
            if (value.empty()) { *error = name + " needs a file name"; return false; }
            options->outputPath = value;
            options->output = name == "--video"          ? CaptureOutput::Video
                              : name == "--frames"       ? CaptureOutput::Frames
                              : name == "--flash-report" ? CaptureOutput::FlashReport
                                                         : CaptureOutput::ContactSheet;
            ++outputs;
        }
    }

    if (outputs > 1) {
        *error = "choose one of --video, --frames, --still, --contact-sheet and --flash-report";
        return false;
    }
    if (hasStill != hasOutputFile) {
        *error = hasStill ? "--still needs --output FILE.png" : "--output goes with --still SEC";
        return false;
    }
    if (hasStill && (hasStart || options->hasEnd)) {
        *error = "--still picks its own frame; leave out --start and --end";
        return false;
    }
    if (options->output == CaptureOutput::None && options->tracePath.empty()) {
        *error = "nothing to do: give --video, --frames, --still, --contact-sheet, --flash-report "
                 "or --trace";
        return false;
    }
    if (options->palette && options->output != CaptureOutput::ContactSheet) {
        *error = "--palette goes with --contact-sheet FILE.png";
        return false;
    }
    if (hasPreset && options->output != CaptureOutput::Video) {
        *error = "--preset goes with --video FILE.mp4";
        return false;
    }
    if (!options->flashMapPath.empty() && options->output != CaptureOutput::FlashReport) {
        *error = "--flash-map goes with --flash-report FILE";
        return false;
    }
    if (options->hasEnd && options->end <= options->start) {
        *error = "--end must come after --start";
        return false;
    }
    if (options->output == CaptureOutput::Video &&
        (options->width % 2 != 0 || options->height % 2 != 0)) {
        *error = "a video needs an even width and height (H.264 in 4:2:0)";
        return false;
    }
    return true;
}

FramePlan planFrames(const CaptureOptions& options, double endSeconds) {
    // A small tolerance keeps seconds that are whole frames (18.5 at 10 fps) on their frame
    // despite the binary representation of the decimal.
    constexpr double tolerance = 1e-6;
    FramePlan plan;
    if (options.output == CaptureOutput::Still) {
        const int64_t frame = static_cast<int64_t>(std::floor(options.stillTime * options.fps + tolerance));
        plan.firstWritten = frame;
        plan.frameCount = frame + 1;
        return plan;
    }
    plan.firstWritten = static_cast<int64_t>(std::ceil(options.start * options.fps - tolerance));
    plan.frameCount = static_cast<int64_t>(std::ceil(endSeconds * options.fps - tolerance));
    if (plan.frameCount < plan.firstWritten) plan.frameCount = plan.firstWritten;
    return plan;
}

int64_t showStepOfFrame(const CaptureOptions& options, int64_t frame) {
    return options.unpacedLoop ? frame : lastStepDue(frame, options.fps);
}

float showStepTime(const CaptureOptions& options, int64_t step) {
    return options.unpacedLoop ? unpacedFrameTime(step, options.fps) : stepTime(step);
}
