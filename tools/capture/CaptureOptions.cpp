// Parsing of the vesperine-capture command line: one row per option, with the kind of value it
// takes and where the value goes, and the rules on how the options go together.
#include "tools/capture/CaptureOptions.h"

#include "demo/ShowTime.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The largest picture side accepted; every GL renderer makes framebuffers this large.
constexpr int maxSide = 8192;
constexpr int maxFps = 1000;
// Seconds of show time a run may cover: far beyond the soundtrack, small enough that frame
// numbers never overflow.
constexpr double maxSeconds = 24.0 * 3600.0;

// Reads a count of seconds such as "18.5" or "1e2" with strtod, and refuses trailing text,
// infinities, NaN, negatives and anything past maxSeconds; *value is written only when the text is
// accepted.
bool parseSeconds(const char* text, double* value) {
    // strtod on an empty string stops at its terminator, so without this check "" would pass the
    // end test below and be read as 0.
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    // errno catches a value too large for a double, and *end must be the terminator, so "3s" or "3
    // " is refused.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > maxSeconds) return false;
    *value = v;
    return true;
}

// Reads a decimal whole number within [lowest, highest]; "007" is read as 7, and "0" is refused
// wherever lowest is 1.
bool parseInt(const char* text, int lowest, int highest, int* value) {
    // strtol would skip leading blanks and accept a sign, so the first character must already be a
    // digit; this also refuses the empty text.
    if (*text < '0' || *text > '9') return false;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // The range is checked on the long before the narrowing cast, so the cast never truncates;
    // errno is set when the digits overflow a long.
    if (errno != 0 || *end != '\0' || v < lowest || v > highest) return false;
    *value = static_cast<int>(v);
    return true;
}

// Splits at the first 'x': "1280x720" gives "1280" and "720". "x720" leaves an empty width, which
// parseInt refuses, and "1280x720x2" fails because the height text does not end after its digits.
bool parseSize(const char* text, int* width, int* height) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string w(text, x);
    return parseInt(w.c_str(), 1, maxSide, width) && parseInt(x + 1, 1, maxSide, height);
}

// The options as they are read, and what the rules on how they go together need beyond them.
struct Reading {
    // The options being filled in; the readers write into it directly.
    CaptureOptions* options;
    // Set only when --start, --output, --still or --preset has been read successfully; the
    // combination rules need these beyond what CaptureOptions holds.
    bool start = false, outputFile = false, still = false, preset = false;
    // Every output option read adds one, repeats included, so "--video a.mp4 --video b.mp4" counts
    // 2 and breaks the first combination rule.
    int outputs = 0;  // outputs asked for; one at most

    // The last output given is the one kept; always returns true so that readers can return or
    // chain its result.
    bool choose(CaptureOutput output) {
        options->output = output;
        ++outputs;
        return true;
    }
};

// Tells readOption whether to look for a value at all, and whether an empty value is refused
// before the row's reader sees it.
enum class Takes {
    nothing,      // a switch; --name=VALUE is refused as taking no value
    nothingBare,  // a switch known by its bare name alone: --name=VALUE is an unknown option, as
                  // --palette has answered since before switches said "takes no value"
    text,         // any text but the empty one: "NAME needs WHAT" for that
    value,        // a value the row's reader checks: "NAME takes WHAT, not 'VALUE'" when refused
};

using Reader = bool (*)(const std::string& value, Reading* r);  // false refuses the value

// The readers of most options: a switch, a text kept as it is, an output naming its file.
template <bool CaptureOptions::*field>
bool turnOn(const std::string&, Reading* r) {
    // The value is ignored: readOption passes an empty string for switches.
    r->options->*field = true;
    return true;
}
// A pointer-to-member template argument gives one reader per field, so a plain function pointer
// fits the table's Reader type.
template <std::string CaptureOptions::*field>
bool keep(const std::string& value, Reading* r) {
    r->options->*field = value;
    return true;
}
// Shares outputPath with --output; giving both is refused by the combination rules, either as two
// outputs or as --output without --still.
template <CaptureOutput output>
bool writeTo(const std::string& path, Reading* r) {
    r->options->outputPath = path;
    return r->choose(output);
}

// parseInt stores into fps only on success, though a refusal ends the whole parse anyway.
bool readFps(const std::string& v, Reading* r) { return parseInt(v.c_str(), 1, maxFps, &r->options->fps); }
bool readSize(const std::string& v, Reading* r) {
    return parseSize(v.c_str(), &r->options->width, &r->options->height);
}
// Assigns the parse result to r->start, so the flag is true only when the seconds were accepted.
bool readStart(const std::string& v, Reading* r) { return r->start = parseSeconds(v.c_str(), &r->options->start); }
bool readEnd(const std::string& v, Reading* r) {
    // hasEnd becomes the parse result, so the end check in the combination rules applies only to
    // an accepted --end.
    return r->options->hasEnd = parseSeconds(v.c_str(), &r->options->end);
}
// Through the short-circuit, choose is called, and an output counted, only when the seconds parse;
// r->still then takes choose's true.
bool readStill(const std::string& v, Reading* r) {
    return parseSeconds(v.c_str(), &r->options->stillTime) && (r->still = r->choose(CaptureOutput::Still));
}
// Only records the path; whether --still goes with it is checked after every argument is read,
// since either may come first.
bool readOutput(const std::string& v, Reading* r) {
    r->options->outputPath = v;
    return r->outputFile = true;
}
// Each group has its own flag, so "--hide scenes --hide pictures" hides both; any other word is
// refused and named in the error.
bool readHide(const std::string& v, Reading* r) {
    if (v == "scenes") {
        r->options->hideScenes = true;
    } else if (v == "pictures") {
        r->options->hidePictures = true;
    } else {
        return false;
    }
    return true;
}
// Exact, case-sensitive match against the three names; "Software" is refused.
bool readRenderer(const std::string& v, Reading* r) {
    using headless::Renderer;
    const std::pair<const char*, Renderer> renderers[] = {
        {"auto", Renderer::Auto}, {"software", Renderer::Software}, {"hardware", Renderer::Hardware}};
    for (const auto& [name, renderer] : renderers) {
        if (v == name) {
            r->options->renderer = renderer;
            return true;
        }
    }
    return false;
}
// Accepts exactly the nine names listed and keeps the text as given; r->preset lets the rules
// refuse it without --video.
bool readPreset(const std::string& v, Reading* r) {
    for (const char* preset : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                               "veryslow"}) {
        if (v == preset) {
            r->options->preset = v;
            return r->preset = true;
        }
    }
    return false;
}

// One command-line option: its spelling, how it takes a value, the words used when refusing that
// value, and the reader that stores it.
struct OptionRow {
    const char* name;
    Takes takes;
    // Spliced into "NAME needs WHAT" and "NAME takes WHAT, not 'VALUE'", so it must read as a noun
    // phrase.
    const char* what;  // the value as a refusal names it
    // Captures nothing, so a plain function pointer is enough.
    Reader read;       // puts the value in place
};

// One row per option, in the order of --help, whose text below has an entry for each.
const OptionRow optionRows[] = {
    {"--data", Takes::text, "a folder", keep<&CaptureOptions::dataDir>},
    {"--fps", Takes::value, "a whole number from 1 to 1000", readFps},
    {"--free-run", Takes::nothing, "", turnOn<&CaptureOptions::unpaced>},
    {"--size", Takes::value, "WIDTHxHEIGHT, each from 1 to 8192", readSize},
    {"--start", Takes::value, "seconds from 0 to 86400", readStart},
    {"--end", Takes::value, "seconds from 0 to 86400", readEnd},
    {"--video", Takes::text, "a file name", writeTo<CaptureOutput::Video>},
    {"--frames", Takes::text, "a file name", writeTo<CaptureOutput::Frames>},
    {"--still", Takes::value, "seconds from 0 to 86400", readStill},
    {"--output", Takes::text, "a file name", readOutput},
    {"--contact-sheet", Takes::text, "a file name", writeTo<CaptureOutput::ContactSheet>},
    {"--flash-report", Takes::text, "a file name", writeTo<CaptureOutput::FlashReport>},
    {"--flash-map", Takes::text, "a file name", keep<&CaptureOptions::flashMapPath>},
    {"--trace", Takes::text, "a file name", keep<&CaptureOptions::tracePath>},
    {"--hide", Takes::value, "'scenes' or 'pictures'", readHide},
    {"--palette", Takes::nothingBare, "", turnOn<&CaptureOptions::palette>},
    {"--renderer", Takes::value, "'auto', 'software' or 'hardware'", readRenderer},
    {"--preset", Takes::value, "one of x264's presets, ultrafast to veryslow", readPreset},
};

// How the options go together, in the order they are checked: the first broken rule is the
// one reported.
const struct {
    // True when the rule is broken; the lambdas below capture nothing, so each converts to this
    // pointer type.
    bool (*broken)(const Reading& r);
    const char* reason;
} combinationRules[] = {
    {[](const Reading& r) { return r.outputs > 1; },
     "choose one of --video, --frames, --still, --contact-sheet and --flash-report"},
    {[](const Reading& r) { return r.still && !r.outputFile; }, "--still needs --output FILE.png"},
    {[](const Reading& r) { return r.outputFile && !r.still; }, "--output goes with --still SEC"},
    {[](const Reading& r) { return r.still && (r.start || r.options->hasEnd); },
     "--still picks its own frame; leave out --start and --end"},
    {[](const Reading& r) { return r.options->output == CaptureOutput::None && r.options->tracePath.empty(); },
     "nothing to do: give --video, --frames, --still, --contact-sheet, --flash-report or --trace"},
    {[](const Reading& r) { return r.options->palette && r.options->output != CaptureOutput::ContactSheet; },
     "--palette goes with --contact-sheet FILE.png"},
    {[](const Reading& r) { return r.preset && r.options->output != CaptureOutput::Video; },
     "--preset goes with --video FILE.mp4"},
    {[](const Reading& r) {
         // The heat map is a by-product of the flash analysis, so it is refused with any other
         // output or none.
         return !r.options->flashMapPath.empty() && r.options->output != CaptureOutput::FlashReport;
     },
     "--flash-map goes with --flash-report FILE"},
    {[](const Reading& r) { return r.options->hasEnd && r.options->end <= r.options->start; },
     "--end must come after --start"},
    {[](const Reading& r) {
         // Applies to whatever width and height the options hold, given with --size or left at
         // their defaults: 641x480 is refused for a video.
         return r.options->output == CaptureOutput::Video && (r.options->width % 2 != 0 || r.options->height % 2 != 0);
     },
     "a video needs an even width and height (H.264 in 4:2:0)"},
};

// One argument, "--name=value" split at its first '='.
struct Argument {
    // The text before the first '=', or the whole argument when it was not split.
    std::string name;
    // Told apart from inlineValue, so that "--video=" counts as an inline empty value, not a
    // missing one.
    bool hasInlineValue = false;
    std::string inlineValue;
};

// "--data=a=b" gives name "--data" and value "a=b". Only arguments beginning with "--" are split,
// so "-h=1" keeps its whole text as its name and is reported as unknown.
Argument splitArgument(const char* text) {
    Argument a;
    a.name = text;
    const std::size_t eq = a.name.find('=');
    // rfind from position 0 tests for the "--" prefix only.
    if (a.name.rfind("--", 0) == 0 && eq != std::string::npos) {
        a.inlineValue = a.name.substr(eq + 1);
        a.name.resize(eq);
        a.hasInlineValue = true;
    }
    return a;
}

// A linear search of optionRows; a nothingBare switch written with "=" is not found, so
// "--palette=1" is reported as an unknown option rather than as taking no value.
const OptionRow* findOption(const Argument& a) {
    for (const OptionRow& row : optionRows)
        if (a.name == row.name) return row.takes == Takes::nothingBare && a.hasInlineValue ? nullptr : &row;
    return nullptr;
}

// Reads the option of `row` given as `a`, its value taken from the next argument when it is not
// inline (moving *i on past it). False with the reason in `error`.
bool readOption(const OptionRow& row, const Argument& a, int argc, const char* const* argv, int* i,
                Reading* reading, std::string* error) {
    // Stays empty for switches, which are handed this empty string.
    std::string value;
    // A switch never consumes the next argument, even when that argument looks like a value.
    if (row.takes == Takes::nothing || row.takes == Takes::nothingBare) {
        if (!a.hasInlineValue) return row.read(value, reading);
        *error = a.name + " takes no value";
        return false;
    }
    if (a.hasInlineValue) {
        value = a.inlineValue;
    } else if (*i + 1 < argc) {
        value = argv[++*i];
    } else {
        *error = a.name + " needs a value";
        return false;
    }
    // Only text rows are refused here when empty; value rows leave it to their reader, so "--fps="
    // reports "--fps takes a whole number from 1 to 1000, not ''".
    if (row.takes == Takes::text && value.empty()) {
        *error = a.name + " needs " + row.what;
        return false;
    }
    // Any partial write the reader made no longer matters, since a false return ends the parse.
    if (!row.read(value, reading)) {
        *error = a.name + " takes " + row.what + ", not '" + value + "'";
        return false;
    }
    return true;
}

}  // namespace

// The text is a string literal with static storage, so the caller may keep the pointer and must
// not free it.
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
           "  --start SEC           first second written (default 0); the show gets there by a\n"
           "                        seek, which runs the steps before it without drawing them\n"
           "                        (with --trace or --free-run, or from 242 s on, every frame\n"
           "                        before it runs in turn instead, undrawn)\n"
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
           "  --trace FILE          one JSON object per step run and line, from step 0: frame\n"
           "                        (the step), drawn (false for a step no frame shows), t,\n"
           "                        state, frame counters, effect variables, random state\n"
           "                        (\"-\": standard output); alone, frames are run and traced\n"
           "                        but not written\n"
           "  --hide scenes         the 3D scenes leave no pixels: their passes still run, so\n"
           "                        every frame number, random draw and cut is the full show's\n"
           "  --hide pictures       likewise for the pictures: background, overlays, flashes and\n"
           "                        the tunnel (may be given for both groups)\n"
           "  --palette             with --contact-sheet: also print on standard output, per\n"
           "                        segment's picture and for all of them, the mean hue\n"
           "                        weighted by saturation x value, how colourful (that weight\n"
           "                        per pixel), the weight's share in each sixth of the hue\n"
           "                        circle and its share outside blue and magenta; then, over\n"
           "                        every frame drawn, each segment's lightness (L* percentiles,\n"
           "                        shares below 15 and above 80, the mean step between\n"
           "                        neighbours) and the title's contrast\n"
           "  --renderer WHICH      what draws: auto (default) a GPU where EGL finds one, else\n"
           "                        Mesa's software renderer, as LIBGL_ALWAYS_SOFTWARE=1 asks;\n"
           "                        software; or hardware, which fails with exit status 2 on a\n"
           "                        machine without a GPU or when LIBGL_ALWAYS_SOFTWARE asks for\n"
           "                        software. The renderer is named on standard error\n"
           "  --preset NAME         with --video: x264's preset, ultrafast, superfast, veryfast,\n"
           "                        faster, fast, medium, slow, slower or veryslow (default\n"
           "                        medium, for an archive; the faster ones spend less time\n"
           "                        and more bytes on the same quality)\n"
           "  --help                this text\n"
           "\n"
           "Progress goes to standard error: a bar on a terminal, otherwise a line every half\n"
           "minute. Exit status: 0 done, 1 failed (missing data, unwritable output, ffmpeg\n"
           "missing or failing, no GL driver; with --flash-report also a show that exceeds the\n"
           "flash thresholds, after the report is written), 2 bad command line or a renderer the\n"
           "machine does not have, 130 interrupted (Ctrl-C or SIGTERM: an unfinished video is\n"
           "removed).\n";
}

// The names come from optionRows in --help order; --help and -h are not in the table, so they are
// not listed.
std::vector<std::string> captureOptionNames() {
    std::vector<std::string> names;
    for (const OptionRow& row : optionRows) names.push_back(row.name);
    return names;
}

// Parsing starts at argv[0], so the arguments given here must begin after any program name.
// Options are reset first, so a refused command line leaves defaults plus whatever was read before
// the error.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                         std::string* error) {
    *options = CaptureOptions();
    Reading reading{options};
    for (int i = 0; i < argc; ++i) {
        const Argument a = splitArgument(argv[i]);
        // Earlier arguments were already checked, so "--fps 0 --help" fails while "--help --fps 0"
        // succeeds; the combination rules are skipped too.
        if (a.name == "--help" || a.name == "-h") {  // whatever follows is not read
            options->help = true;
            return true;
        }
        const OptionRow* row = findOption(a);
        if (!row) {
            *error = "unknown option '" + std::string(argv[i]) + "'";
            return false;
        }
        // May advance i past a separate value argument.
        if (!readOption(*row, a, argc, argv, &i, &reading, error)) return false;
    }
    // Run only once every argument is read, because options that go together may appear in any
    // order.
    for (const auto& rule : combinationRules) {
        if (rule.broken(reading)) {
            *error = rule.reason;
            return false;
        }
    }
    return true;
}

// Gives the frames to run, from 0 up to but not including frameCount, and the first of them that
// is written; endSeconds is passed by the caller rather than taken from options.end.
FramePlan planFrames(const CaptureOptions& options, double endSeconds) {
    // A small tolerance keeps seconds that are whole frames (18.5 at 10 fps) on their frame
    // despite the binary representation of the decimal.
    constexpr double tolerance = 1e-6;
    FramePlan plan;
    if (options.output == CaptureOutput::Still) {
        // The still is the frame showing stillTime: 2.5 s at 30 fps gives frame 75, so frames 0 to
        // 75 are run (frameCount 76) and only the last is written.
        const int64_t frame = static_cast<int64_t>(std::floor(options.stillTime * options.fps + tolerance));
        plan.firstWritten = frame;
        plan.frameCount = frame + 1;
        return plan;
    }
    // The first frame at or after start: 1.5 s at 30 fps gives 45, and 18.5 s at 10 fps stays at
    // 185 even if the product comes out a hair above it.
    plan.firstWritten = static_cast<int64_t>(std::ceil(options.start * options.fps - tolerance));
    // endSeconds is exclusive: ending at 3 s at 30 fps gives frameCount 90, so with the start
    // above frames 45 to 89 are written.
    plan.frameCount = static_cast<int64_t>(std::ceil(endSeconds * options.fps - tolerance));
    // An end before the start leaves nothing to write instead of a count below firstWritten.
    if (plan.frameCount < plan.firstWritten) plan.frameCount = plan.firstWritten;
    return plan;
}

int64_t showStepOfFrame(const CaptureOptions& options, int64_t frame) {
    // With --free-run each frame is its own step; otherwise the step is lastStepDue(frame, fps),
    // the last step due by that frame's time as the usage text describes.
    return options.unpaced ? frame : lastStepDue(frame, options.fps);
}

float showStepTime(const CaptureOptions& options, int64_t step) {
    // The show time given to a step follows the same split: the frame-rate time of the step when
    // free-running, stepTime of the step otherwise.
    return options.unpaced ? unpacedFrameTime(step, options.fps) : stepTime(step);
}
