// vesperine-flashcheck: measures general and red flashes in a folder of PNG frames or a video
// against the WCAG 2.2 "Three Flashes or Below Threshold" limits.
#include "tools/flashcheck/FlashAnalysis.h"
#include "tools/flashcheck/FrameInput.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both --fps and a rate taken from ffprobe must lie in 1 to maxFps; a video whose rounded rate
// falls outside it is refused instead of analysed.
constexpr int maxFps = 1000;
// A folder of PNGs carries no rate of its own, so without --fps it is analysed as if shown at this
// many frames per second.
constexpr int folderFps = 60;

const char* usage() {
    return "Usage: vesperine-flashcheck [--fps N] INPUT\n"
           "\n"
           "Measures photosensitive flashing in INPUT: a folder of PNG frames, read in name\n"
           "order (all of one size), or a video file, decoded through ffmpeg (Debian package\n"
           "'ffmpeg'). Prints, for each second, the most general flashes and red flashes of any\n"
           "window, the seconds over the limit and a verdict.\n"
           "\n"
           "  --fps N   frames per second of the input, 1 to 1000 (default: a folder is taken as\n"
           "            60 fps, a video at the rate ffprobe gives, rounded to whole frames)\n"
           "  --help    this text\n"
           "\n"
           "The rule is WCAG 2.2 success criterion 2.3.1, \"Three Flashes or Below Threshold\",\n"
           "as the W3C's Understanding document for 2.3.1 defines general and red flashes, with\n"
           "the classic area: the same limits as ITU-R BT.1702 (guidance for the reduction of\n"
           "photosensitive epileptic seizures caused by television).\n"
           "  - Each pixel's relative luminance is 0.2126 R + 0.7152 G + 0.0722 B of the linear\n"
           "    (sRGB-decoded) values.\n"
           "  - A transition is a change of at least 0.1 in relative luminance between turning\n"
           "    points where the darker state is below 0.8; a change that builds up over several\n"
           "    frames counts once. A flash is a pair of opposing transitions.\n"
           "  - A red transition is a change of more than 0.2 in the CIE 1976 u'v' chromaticity\n"
           "    diagram between turning points with a saturated red, R / (R + G + B) >= 0.8 of\n"
           "    the linear values, at either end (a pair of opposing transitions involving a\n"
           "    saturated red). Black is neutral (the white point); colours darker than a relative\n"
           "    luminance of 0.02 lie towards it in proportion, brighter ones are their own.\n"
           "  - Flashing counts when it is concurrent over at least 25% of a 10-degree field,\n"
           "    given as 341x256 pixels of a 1024x768 screen: here every rectangle of a third of\n"
           "    the frame's width and height, at every position.\n"
           "  - More than three flashes in any one-second period, that is seven or more\n"
           "    transitions within any run of N frames, exceeds the limit; likewise for red.\n"
           "\n"
           "Exit status: 0 when every second is within the limits, 1 when some second exceeds\n"
           "them, 2 on bad input (unreadable, mixed frame sizes, no frames) or a bad command\n"
           "line.\n";
}

int badInput(const std::string& message) {
    std::fprintf(stderr, "vesperine-flashcheck: %s\n", message.c_str());
    return 2;
}

int badCommandLine(const std::string& message) {
    std::fprintf(stderr, "vesperine-flashcheck: %s\nTry 'vesperine-flashcheck --help'.\n",
                 message.c_str());
    return 2;
}

// Only plain decimal digits pass. The first-character test turns away an empty value, a sign or
// leading space, all of which strtol alone would accept. `*end` rejects trailing text such as
// "30fps", and errno rejects overflow. "060" gives 60, while "0" and "1001" fail the range test.
bool parseFps(const std::string& text, int* fps) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 1 || v > maxFps) return false;
    *fps = static_cast<int>(v);
    return true;
}

// A failed flush means the report may be cut short, so it exits with 2 rather than giving a
// verdict. Otherwise the exit status is 0 when the report passes and 1 when it fails.
int finish(const flash::FlashReport& report, const std::string& input) {
    std::printf("Input: %s\n%s", input.c_str(), report.format().c_str());
    if (std::fflush(stdout) != 0) return badInput("can't write the report");
    return report.passes() ? 0 : 1;
}

// The first PNG fixes the frame size and creates the analyser, and every later PNG must match that
// size. One rgb buffer is refilled by readPngRgb for each frame.
int checkFolder(const std::string& folder, int fps) {
    std::vector<std::string> paths;
    std::string error;
    if (!listPngFrames(folder, &paths, &error)) return badInput(error);
    // This check is needed because, with no frames, the analyser would still be null when report()
    // is called below.
    if (paths.empty()) return badInput("no .png frames in the folder " + folder);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::unique_ptr<flash::FlashAnalyser> analyser;
    for (const std::string& path : paths) {
        int w = 0, h = 0;
        if (!readPngRgb(path, &rgb, &w, &h, &error)) return badInput(error);
        if (!analyser) {
            width = w;
            height = h;
            // The analyser is created only here because its size is unknown until the first PNG
            // has been decoded.
            analyser = std::make_unique<flash::FlashAnalyser>(width, height, fps);
        } else if (w != width || h != height) {
            return badInput(path + " is " + std::to_string(w) + "x" + std::to_string(h) +
                            " but the frames before it are " + std::to_string(width) + "x" +
                            std::to_string(height) + "; all frames must be of one size");
        }
        // The analyser gets only a pointer. The size check above ensures the buffer holds exactly
        // width * height * 3 bytes for it.
        analyser->addFrame(rgb.data());
    }
    return finish(analyser->report(), "folder " + folder + ", " + std::to_string(paths.size()) +
                                          " PNG frames taken at " + std::to_string(fps) + " fps");
}

// A zero fps means no --fps was given, and the rate then comes from ffprobe, rounded to the
// nearest whole number. For example, 29.97 becomes 30 and 23.976 becomes 24. An unknown rate of 0
// rounds to 0 and is refused.
int checkVideo(const std::string& path, int fps) {
    VideoFacts facts;
    std::string error;
    if (!probeVideo(path, &facts, &error)) return badInput(error);
    std::string rate = std::to_string(fps) + " fps (--fps)";
    if (fps == 0) {
        fps = static_cast<int>(std::lround(facts.fps));
        if (fps < 1 || fps > maxFps)
            return badInput("no usable frame rate for " + path + "; give it with --fps N");
        char text[96];
        std::snprintf(text, sizeof text, "%d fps (the video's %.3f)", fps, facts.fps);
        rate = text;
    }
    VideoFrames frames;
    if (!frames.open(path, facts.width, facts.height, &error)) return badInput(error);
    flash::FlashAnalyser analyser(facts.width, facts.height, fps);
    // The buffer holds one frame of width * height RGB bytes, the amount VideoFrames::next fills
    // on each call.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(facts.width) * facts.height * 3);
    while (frames.next(rgb.data(), &error)) analyser.addFrame(rgb.data());
    // next() returns false both at the end and on an error, so only a non-empty error marks a
    // failed decode.
    if (!error.empty()) return badInput(path + ": " + error);
    // A video that ends cleanly without giving a single frame counts as bad input (exit 2) rather
    // than passing.
    if (analyser.report().frames == 0) return badInput("no frames in " + path);
    return finish(analyser.report(), "video " + path + ", taken at " + rate);
}

}  // namespace

// Arguments are handled in order, so an option error met before --help returns first. After "--",
// every argument, even one starting with '-', is taken as the INPUT. A later --fps replaces an
// earlier one.
int main(int argc, char** argv) {
    int fps = 0;  // 0: the input's own, or the folder default
    std::string input;
    bool hasInput = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(usage(), stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--fps" || arg.rfind("--fps=", 0) == 0)) {
            std::string value;
            if (arg == "--fps") {
                if (i + 1 >= argc) return badCommandLine("--fps needs a value");
                value = argv[++i];
            } else {
                // Six characters are skipped, the length of "--fps=".
                value = arg.substr(6);
            }
            if (!parseFps(value, &fps))
                return badCommandLine("--fps takes a whole number from 1 to 1000, not '" + value + "'");
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return badCommandLine("unknown option '" + arg + "'");
        } else if (hasInput) {
            return badCommandLine("one INPUT only: '" + input + "' and '" + arg + "'");
        } else {
            input = arg;
            hasInput = true;
        }
    }
    if (!hasInput) return badCommandLine("no INPUT: give a folder of PNG frames or a video file");

    std::error_code ec;
    // The error_code overloads keep filesystem errors from throwing. A path that cannot be
    // examined falls through to "no such file or folder". Only a folder gets the default rate
    // here; a video passes 0 so that checkVideo asks ffprobe.
    if (fs::is_directory(input, ec)) return checkFolder(input, fps > 0 ? fps : folderFps);
    if (!fs::exists(input, ec)) return badInput("no such file or folder: " + input);
    return checkVideo(input, fps);
}
