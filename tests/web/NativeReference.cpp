// What the web version is compared with: the native program's show run offscreen with the
// capture tool's stepping clock (frame n at n / 60 s), and its soundtrack decoded natively.
//
//   web_reference DATA_DIR OUT_DIR LAST_FRAME|end+N|@STEPS STILLS SECONDS [FRAME:DRAWER]
//
// writes OUT_DIR/trace.jsonl (frames 0 to LAST_FRAME, the capture tool's trace lines; end+N
// is N steps past the show's last, where it plays on in its last segment; or with
// @STEPS, the steps listed in the file STEPS, one number per line in rising order, each run at
// step / 60 s and none of the others, as a player that gave those up runs them),
// OUT_DIR/frameN.rgb for each frame N of the comma-separated STILLS (640 x 480, RGB, top row
// first) and OUT_DIR/track.s16 (the first SECONDS of data/track.mp3 decoded by libmpg123 at
// 44100 Hz, stereo, signed 16-bit little-endian). A LAST_FRAME below 0 runs no frame.
// FRAME:DRAWER draws still FRAME with the layers of one picture drawer left out (for instance
// 300:scrolledPictureBright), the show otherwise unchanged: a faulty picture for the tests to
// show that their comparison catches it.
#include "base/DataFile.h"
#include "demo/ShowTime.h"
#include "demo/Trace.h"
#include "music/Mp3Stream.h"
#include "tools/capture/Capture.h"
#include "tools/capture/HiddenLayers.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "web_reference: %s\n", message.c_str());
    return 1;
}

bool writeFile(const std::string& path, const void* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) return fail("usage: web_reference DATA_DIR OUT_DIR LAST_FRAME STILLS SECONDS [FRAME:DRAWER]");
    const std::string out = argv[2];
    std::vector<long> steps;  // the steps to run, in order
    if (argv[3][0] == '@') {
        FILE* list = std::fopen(argv[3] + 1, "r");
        if (!list) return fail(std::string("can't read the steps in ") + (argv[3] + 1));
        for (long step = 0; std::fscanf(list, "%ld", &step) == 1;) {
            if (!steps.empty() && step <= steps.back()) return fail("the steps must rise");
            steps.push_back(step);
        }
        std::fclose(list);
    } else {
        const bool pastEnd = std::strncmp(argv[3], "end+", 4) == 0;
        const long lastFrame = pastEnd ? static_cast<long>(showLengthSteps) - 1 + std::strtol(argv[3] + 4, nullptr, 10)
                                       : std::strtol(argv[3], nullptr, 10);
        for (long n = 0; n <= lastFrame; ++n) steps.push_back(n);
    }
    std::set<long> stills;
    std::istringstream list(argv[4]);
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) stills.insert(std::strtol(item.c_str(), nullptr, 10));
    const double seconds = std::strtod(argv[5], nullptr);
    long faultyFrame = -1;
    std::string leftOut;
    if (argc == 7) {
        const std::string fault = argv[6];
        const size_t colon = fault.find(':');
        if (colon == std::string::npos) return fail("the fault is FRAME:DRAWER, not " + fault);
        faultyFrame = std::strtol(fault.c_str(), nullptr, 10);
        leftOut = fault.substr(colon + 1);
    }
    if (chdir(argv[1]) != 0) return fail(std::string("no data folder ") + argv[1]);

    // The soundtrack, as the sound layer decodes it.
    {
        FILE* file = openDataFile("data\\track.mp3", "rb");
        if (!file) return fail("no data/track.mp3");
        Mp3Stream stream;
        if (stream.open(file, 44100, 2) != 0) return fail("data/track.mp3 does not decode");
        std::vector<int16_t> samples(static_cast<size_t>(seconds * 44100) * 2);
        const int frames = stream.read(samples.data(), static_cast<int>(samples.size() / 2));
        if (!writeFile(out + "/track.s16", samples.data(), static_cast<size_t>(frames) * 4))
            return fail("can't write " + out + "/track.s16");
    }

    if (steps.empty()) return 0;
    OffscreenShow show;
    if (show.createContext(640, 480, headless::Renderer::Software) != headless::GLFailure::None) return fail("no offscreen GL context");
    if (!show.start()) return fail("the show could not start");
    FILE* trace = std::fopen((out + "/trace.jsonl").c_str(), "w");
    if (!trace) return fail("can't write the trace");
    // As in the web page's test runs, only the frames whose pictures are kept are drawn in
    // full; the others are only run, which leaves the show's state (and so the trace) exactly
    // as a full draw would.
    for (const long n : steps) {
        if (n == faultyFrame && !hidePictureDrawer(leftOut.c_str())) return fail("no picture drawer " + leftOut);
        const bool ran = show.runFrame(n, 60, stills.count(n) != 0);
        if (n == faultyFrame) hideLayers(false, false);
        if (!ran) return fail("the show ended by itself");
        std::fprintf(trace, "%s\n", formatTraceLine(readTraceRecord(n)).c_str());
        if (stills.count(n)) {  // the frame's present has read the picture back
            const std::string path = out + "/frame" + std::to_string(n) + ".rgb";
            if (!writeFile(path, show.pixels(), static_cast<size_t>(show.width()) * show.height() * 3))
                return fail("can't write " + path);
        }
    }
    return std::fclose(trace) == 0 ? 0 : fail("can't write the trace");
}
