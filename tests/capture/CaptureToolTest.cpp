// vesperine-capture run as a viewer runs it, on the generated show: videos with the soundtrack,
// pictures that show something, the trace of a cut, the same frames as the demo's own loop,
// the contact sheet, and the failures that must stop it early without touching what is already
// on disk.
#include "base/Globals.h"
#include "app/Shell.h"
#include "app/headless/Headless.h"
#include "demo/ShowState.h"
#include "content/common/Image.h"
#include "tests/support/TempDir.h"
#include "tools/capture/Palette.h"
#include "demo/Trace.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string tool = CAPTURE_TOOL;
const std::string dataDir = CAPTURE_DATA_DIR;

class CaptureTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(dataDir + "/data/amorp.qzt"))
            << "the generated show is missing from " << dataDir << " (build the content first)";
    }

    // Runs the tool with `args` (and shell assignments in `env`), from the temp folder, on the
    // software renderer unless the case itself says which renderer draws.
    RunResult run(const std::string& args, const std::string& env = "") {
        const bool ownRenderer =
            args.find("--renderer") != std::string::npos || env.find("LIBGL_ALWAYS_SOFTWARE") != std::string::npos;
        return runInFolder(dir, tool, (ownRenderer ? "" : "--renderer software ") + args, env);
    }

    // A data folder `name`/ in the temp folder holding the generated show (as links) but its
    // data/`missing`, which the caller may write anew.
    std::string showDataWithout(const std::string& name, const std::string& missing) {
        const std::string folder = dir.file(name + "/");
        fs::create_directory_symlink(dataDir + "/gfx", folder + "gfx");
        fs::create_directory(folder + "data");
        for (const auto& entry : fs::directory_iterator(dataDir + "/data"))
            if (entry.path().filename() != missing)
                fs::create_symlink(entry.path(), folder + "data/" + entry.path().filename().string());
        return folder;
    }

    std::string probe(const std::string& args) {
        std::string text;
        FILE* pipe = popen(("ffprobe -v error " + args).c_str(), "r");
        if (!pipe) return text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
        return text;
    }

    TempDir dir;
};

// An RGB picture read back from a PNG file; empty when unreadable.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture readPng(const std::string& path) {
    Picture p;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        p.width = static_cast<int>(image.width);
        p.height = static_cast<int>(image.height);
        p.rgb = std::move(rgb);
    }
    png_image_free(&image);
    return p;
}

// The share of pixels brighter than a dark grey.
// The rows of --palette's lightness table by segment name ("1" ... "11", "all"): the mean L*
// 5th percentile, median, 95th percentile, shares below 15 and above 80 (percent) and the mean
// neighbour step.
struct LightnessRow {
    double p5, median, p95, dark, bright, step;
};
std::map<std::string, LightnessRow> lightnessTable(const std::string& out) {
    std::map<std::string, LightnessRow> rows;
    std::istringstream in(out.substr(std::min(out.size(), out.find("Lightness L*"))));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Title", 0) == 0) break;
        std::istringstream fields(line);
        std::string name;
        int frames = 0;
        LightnessRow r{};
        char percent;
        if (fields >> name >> frames >> r.p5 >> r.median >> r.p95 >> r.dark >> percent >> r.bright >> percent >> r.step)
            rows[name] = r;
    }
    return rows;
}

double litShare(const Picture& p) {
    if (p.rgb.empty()) return 0.0;
    std::size_t lit = 0;
    for (std::size_t i = 0; i < p.rgb.size(); i += 3)
        if (p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] > 3 * 24) ++lit;
    return static_cast<double>(lit) / static_cast<double>(p.rgb.size() / 3);
}

// The number after "key": in a JSON line.
double field(const std::string& line, const std::string& key) {
    const std::size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return -1e30;
    return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

TEST_F(CaptureTool, VideoHasEveryFrameAndTheSoundtrack) {
    const RunResult r = run("--size 160x120 --fps 10 --start 1 --end 3 --video show.mp4");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string video = dir.path() + "/show.mp4";
    EXPECT_EQ(probe("-count_frames -select_streams v:0 -show_entries stream=nb_read_frames,codec_name,width,height "
                    "-of csv=p=0 '" + video + "'"),
              "h264,160,120,20\n");
    const std::string audio = probe("-select_streams a:0 -show_entries stream=codec_type,duration -of csv=p=0 '" +
                                    video + "'");
    ASSERT_EQ(audio.rfind("audio,", 0), 0u) << audio;
    EXPECT_NEAR(std::strtod(audio.c_str() + 6, nullptr), 2.0, 0.1);
    EXPECT_FALSE(fs::exists(video + ".partial"));
}

// x264 writes its settings into the stream: medium's search depth unless a preset is given.
TEST_F(CaptureTool, VideoIsEncodedWithThePresetAskedFor) {
    const struct {
        std::string args;
        const char* setting;
    } cases[] = {{"", " subme=7 "}, {"--preset veryfast", " subme=2 "}, {"--preset=ultrafast", " subme=0 "}};
    for (const auto& c : cases) {
        const RunResult r = run("--size 64x48 --end 0.5 --video preset.mp4 " + c.args);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        EXPECT_NE(readWholeFile(dir.path() + "/preset.mp4").find(c.setting), std::string::npos) << c.args;
    }
}

TEST_F(CaptureTool, FramesFromStartOnShowTheShowAndAStillIsTheSameFrame) {
    RunResult r = run("--size 160x120 --fps 10 --start 20 --end 20.3 --frames shots");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() + "/shots"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"frame000200.png", "frame000201.png", "frame000202.png"}));
    for (const std::string& name : names) {
        const Picture p = readPng(dir.path() + "/shots/" + name);
        ASSERT_EQ(p.width, 160) << name;
        ASSERT_EQ(p.height, 120) << name;
        EXPECT_GT(litShare(p), 0.2) << name << " is (nearly) black";
    }

    // The show is built frame by frame from frame 0 either way, so the still of second 20.1
    // is frame 201, pixel for pixel.
    r = run("--size 160x120 --fps 10 --still 20.1 --output still.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture still = readPng(dir.path() + "/still.png");
    ASSERT_FALSE(still.rgb.empty());
    EXPECT_TRUE(still.rgb == readPng(dir.path() + "/shots/frame000201.png").rgb);
}

// A still is reached by a seek: the state kept at the second before it, the steps between only
// run, then the GL state they leave (segment 5's narrow perspective here) loaded for the one
// drawn. It is pixel for pixel the frame of a run that draws every step from the start.
TEST_F(CaptureTool, AStillReachedBySeekIsTheFrameOfARunThatDrawsEveryStep) {
    RunResult r = run("--size 32x24 --fps 60 --end 93.02 --frames all");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run("--size 32x24 --fps 60 --still 93 --output still.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture still = readPng(dir.path() + "/still.png");
    ASSERT_FALSE(still.rgb.empty());
    EXPECT_TRUE(still.rgb == readPng(dir.path() + "/all/frame005580.png").rgb);
    EXPECT_FALSE(still.rgb == readPng(dir.path() + "/all/frame005400.png").rgb) << "a still that never moves";
}

// Frames that are not written are only run, not drawn: a still, frames from --start on and the
// contact sheet are, bit for bit, the frames of a run that draws and writes every frame, and
// the trace is the same, value for value. The frames are picked in several segments and on
// the first frame after a cut; at 2 frames a second segments 10 and 11 last one frame.
TEST_F(CaptureTool, FramesNotWrittenChangeNothingThatIs) {
    const std::string shape = "--size 64x48 --fps 2 --free-run ";
    RunResult r = run(shape + "--end 226 --frames all --trace all.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> trace;
    std::ifstream in(dir.path() + "/all.jsonl");
    for (std::string line; std::getline(in, line);) trace.push_back(line);
    ASSERT_EQ(trace.size(), 452u);
    const auto drawn = [&](int64_t n) {
        char name[32];
        std::snprintf(name, sizeof name, "/all/frame%06lld.png", static_cast<long long>(n));
        return readPng(dir.path() + name);
    };
    const auto traceOf = [&](const std::string& name) {
        std::vector<std::string> lines;
        std::ifstream file(dir.path() + "/" + name);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    };
    const auto firstLines = [&](std::size_t count) {
        return std::vector<std::string>(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(count));
    };

    // Second 10 is inside segment 1; 18.5, 96 and 206.5 are the first frames of segments 2, 6
    // and 10.
    for (const int frame : {20, 37, 192, 413}) {
        const std::string seconds = std::to_string(frame / 2.0);
        r = run(shape + "--still " + seconds + " --output still.png --trace still.jsonl");
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture still = readPng(dir.path() + "/still.png");
        ASSERT_FALSE(still.rgb.empty()) << "second " << seconds;
        EXPECT_TRUE(still.rgb == drawn(frame).rgb) << "second " << seconds;
        EXPECT_EQ(traceOf("still.jsonl"), firstLines(static_cast<std::size_t>(frame) + 1)) << "second " << seconds;
    }

    // From the cut into segment 9 on.
    r = run(shape + "--start 188 --end 189 --frames late --trace late.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int frame = 376; frame <= 377; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/late/frame%06d.png", frame);
        EXPECT_TRUE(readPng(dir.path() + name).rgb == drawn(frame).rgb) << name;
    }
    EXPECT_EQ(traceOf("late.jsonl"), firstLines(378));

    // The sheet's cells are the frames themselves at this size: for each segment, the last frame
    // of its first run that lies within a second of the run's start.
    r = run(shape + "--end 226 --contact-sheet sheet.png --trace sheet.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(traceOf("sheet.jsonl"), trace);
    const Picture sheet = readPng(dir.path() + "/sheet.png");
    ASSERT_EQ(sheet.width, 4 * 64 + 5 * 8);
    const auto segmentOf = [&](std::size_t n) { return static_cast<int>(field(trace[n], "state")); };
    const auto timeOf = [&](std::size_t n) { return static_cast<float>(field(trace[n], "t")); };
    std::map<int, std::size_t> picked;
    for (std::size_t first = 0, end = 0; first < trace.size(); first = end) {
        const int segment = segmentOf(first);
        for (end = first; end < trace.size() && segmentOf(end) == segment;) ++end;
        if (picked.count(segment)) continue;  // not its first run
        std::size_t n = first;
        while (n + 1 < end && timeOf(n + 1) - timeOf(first) <= 1.0f) ++n;
        picked[segment] = n;
    }
    ASSERT_EQ(picked.size(), 10u);  // no frame falls in the cue window of segment 4 (55.08 to 55.3 s)
    int cell = 0;
    for (const auto& [segment, frame] : picked) {
        const Picture expected = drawn(static_cast<int64_t>(frame));
        const int x0 = 8 + (cell % 4) * (64 + 8), y0 = 8 + (cell / 4) * (48 + 13 + 8);
        std::size_t differing = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64 * 3; ++x)
                differing += sheet.rgb[(static_cast<std::size_t>(y0 + y) * sheet.width + x0) * 3 + x] !=
                             expected.rgb[static_cast<std::size_t>(y) * 64 * 3 + x];
        EXPECT_EQ(differing, 0u) << "segment " << segment << ", frame " << frame;
        ++cell;
    }
}

TEST_F(CaptureTool, TraceShowsTheFirstCutAtItsFrame) {
    // One step per frame at 10 frames a second: second 18.5 (cue 1) is frame 185.
    const RunResult r = run("--size 64x48 --fps 10 --free-run --end 19.2 --trace trace.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir.path() + "/trace.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 192u);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        ASSERT_EQ(line.front(), '{');
        ASSERT_EQ(line.back(), '}');
        ASSERT_EQ(field(line, "frame"), static_cast<double>(n));
        ASSERT_EQ(static_cast<float>(field(line, "t")), static_cast<float>(n / 10.0)) << line;
        ASSERT_EQ(field(line, "state"), n < 185 ? 1.0 : 2.0) << line;
        for (const char* key : {"A", "B", "C", "flashLevel", "pulse", "pulseStep", "fov", "fovStep",
                                "spin", "effectClock", "perspective", "rand"})
            ASSERT_NE(field(line, key), -1e30) << key << " missing in " << line;
    }
    // Inside cue 1's window (18.5 to 19) counter B is held on sceneAtunne's last frame and the
    // flash restarts at 1 every frame (0.91 once the frame has faded it); then both move on.
    for (std::size_t n = 186; n <= 190; ++n) {
        EXPECT_EQ(field(lines[n], "B"), field(lines[185], "B"));
        EXPECT_FLOAT_EQ(static_cast<float>(field(lines[n], "flashLevel")), 0.91f);
    }
    EXPECT_EQ(field(lines[191], "B"), field(lines[185], "B") - 1);
    EXPECT_FLOAT_EQ(static_cast<float>(field(lines[191], "flashLevel")), 0.82f);
    EXPECT_EQ(field(lines[184], "flashLevel"), 1.0);
}

// The demo's own entry point in its unpaced loop, on the headless platform with a clock that moves
// on by 1 / fps with every presented frame, shows and leaves exactly what the tool's unpaced loop
// writes: the same start-up, the same idle pass, pixel for pixel and value for value, across a
// cut.
TEST_F(CaptureTool, WritesWhatTheDemoItselfShows) {
    constexpr int fps = 4, frames = 80, firstWritten = 74;  // second 18.5 (cue 1) is frame 74
    const RunResult r = run("--fps 4 --free-run --start 18.5 --end 20 --frames shots --trace trace.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> toolTrace;
    std::ifstream in(dir.path() + "/trace.jsonl");
    for (std::string line; std::getline(in, line);) toolTrace.push_back(line);
    ASSERT_EQ(toolTrace.size(), static_cast<std::size_t>(frames));

    // The demo: windowed, no sound, 640 x 480 (the dialog's default), in its data folder.
    ScopedWorkingDirectory inData(dataDir);
    headless::reset();
    using headless::DialogAction;
    headless::scriptDialog({{DialogAction::Click, 1010}, {DialogAction::Click, 1011}, {DialogAction::Click, 1}});
    headless::setClock(0, fps);
    ShellOptions options;
    options.paced = false;
    std::vector<std::string> demoTrace;
    std::vector<std::vector<uint8_t>> demoPictures;  // RGBA, bottom row first
    int presented = 0;
    bool unrecorded = false;
    float presentedAt = 0.0f;
    headless::onSwap([&] {
        presentedAt = showState.demoTime;
        unrecorded = true;
        if (presented >= firstWritten) demoPictures.push_back(headless::presentedFrame());
        headless::setClock(++presented, fps);
    });
    // The flicker lands after the present, so a frame's state is read at the next look at the
    // queue; by then the clock has been read for the next pass, so the frame's time is kept.
    headless::onPeek([&] {
        if (!unrecorded) return;
        unrecorded = false;
        TraceRecord record = readTraceRecord(presented - 1);
        record.show.demoTime = presentedAt;
        demoTrace.push_back(formatTraceLine(record));
        if (presented == frames) headless::postMessage(platform::WM_KEYDOWN, platform::VK_ESCAPE);
    });
    EXPECT_EQ(WinMain(options), 0);
    headless::onSwap(nullptr);
    headless::onPeek(nullptr);
    EXPECT_TRUE(headless::messageBoxes().empty());

    ASSERT_EQ(demoTrace.size(), toolTrace.size());
    for (std::size_t n = 0; n < toolTrace.size(); ++n) ASSERT_EQ(demoTrace[n], toolTrace[n]) << "frame " << n;
    ASSERT_EQ(demoPictures.size(), static_cast<std::size_t>(frames - firstWritten));
    for (int n = firstWritten; n < frames; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/shots/frame%06d.png", n);
        const Picture written = readPng(dir.path() + name);
        ASSERT_EQ(written.width, 640) << name;
        ASSERT_EQ(written.height, 480) << name;
        const std::vector<uint8_t>& shown = demoPictures[static_cast<std::size_t>(n - firstWritten)];
        ASSERT_EQ(shown.size(), 640u * 480u * 4u);
        std::size_t differing = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                for (int c = 0; c < 3; ++c)
                    differing += written.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + c] !=
                                 shown[(static_cast<std::size_t>(479 - y) * 640 + x) * 4 + c];
        EXPECT_EQ(differing, 0u) << name;
    }
}

// --fps N shows what a display of N Hz shows of the 60-step show: at 60 exactly the unpaced loop's
// frames, at 30 every second step, at 144 each step on two or three frames in a row. The steps
// no frame shows are still run, traced as not drawn, with the 60 fps run's values.
TEST_F(CaptureTool, DisplaysOfAnyRateShowStepsOfTheSixtyStepShow) {
    const std::string span = "--size 64x48 --start 20 --end 20.5 ";
    const auto frames = [&](const std::string& folder) {
        std::map<int64_t, std::string> bytes;  // frame number: the PNG file
        for (const auto& entry : fs::directory_iterator(dir.path() + "/" + folder))
            bytes[std::strtoll(entry.path().filename().string().c_str() + 5, nullptr, 10)] =
                readWholeFile(entry.path().string());
        return bytes;
    };
    const auto trace = [&](const std::string& name) {
        std::vector<std::string> lines;
        std::ifstream in(dir.path() + "/" + name);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const auto markedDrawn = [](std::string line) {
        const std::string notDrawn = "\"drawn\":false";
        const std::size_t at = line.find(notDrawn);
        return at == std::string::npos ? line : line.replace(at, notDrawn.size(), "\"drawn\":true");
    };
    const struct {
        const char* rate;
        const char* name;
    } runs[] = {{"--fps 60 --free-run", "free"}, {"--fps 60", "60"}, {"--fps 30", "30"}, {"--fps 144", "144"}};
    for (const auto& r : runs) {
        const RunResult result = run(span + r.rate + " --frames " + r.name + " --trace " + r.name + ".jsonl");
        ASSERT_EQ(result.status, 0) << r.rate << "\n" << result.err;
    }
    const std::map<int64_t, std::string> steps = frames("free");
    const std::vector<std::string> stepTrace = trace("free.jsonl");
    ASSERT_EQ(steps.size(), 30u);
    ASSERT_EQ(stepTrace.size(), 1230u);  // steps 0 to 1229

    EXPECT_TRUE(frames("60") == steps);
    EXPECT_EQ(trace("60.jsonl"), stepTrace);

    const std::map<int64_t, std::string> at30 = frames("30"), at144 = frames("144");
    ASSERT_EQ(at30.size(), 15u);
    for (const auto& [frame, png] : at30) EXPECT_TRUE(png == steps.at(2 * frame)) << "30 Hz frame " << frame;
    ASSERT_EQ(at144.size(), 72u);
    for (const auto& [frame, png] : at144) EXPECT_TRUE(png == steps.at(frame * 60 / 144)) << "144 Hz frame " << frame;

    const std::vector<std::string> trace30 = trace("30.jsonl");
    ASSERT_EQ(trace30.size(), 1229u);  // the last frame, 614, shows step 1228
    for (std::size_t n = 0; n < trace30.size(); ++n) {
        EXPECT_EQ(trace30[n].find("\"drawn\":true") != std::string::npos, n % 2 == 0) << trace30[n];
        ASSERT_EQ(markedDrawn(trace30[n]), stepTrace[n]);
    }
    EXPECT_EQ(trace("144.jsonl"), stepTrace);  // every step is on some frame
}

// --hide leaves a group of layers out of the picture and nothing else: the trace (frame
// numbers, oscillators, random state, segments) is the full show's, both groups hidden leave
// every frame black, and either group alone still shows and changes the frame.
TEST_F(CaptureTool, HiddenLayersLeaveThePictureAndNothingElse) {
    const std::string range = "--size 64x48 --fps 4 --free-run --end 226 ";
    struct Run {
        const char* name;
        std::string hide;
        std::vector<std::string> trace;
        std::vector<Picture> frames;
    } runs[] = {{"full", "", {}, {}},
                {"scenes", "--hide scenes", {}, {}},
                {"pictures", "--hide pictures", {}, {}},
                {"both", "--hide scenes --hide=pictures", {}, {}}};
    for (Run& run : runs) {
        const std::string folder = std::string("shots-") + run.name;
        const RunResult r = CaptureTool::run(range + run.hide + " --frames " + folder + " --trace " + folder + ".jsonl");
        ASSERT_EQ(r.status, 0) << run.name << "\n" << r.err;
        std::ifstream in(dir.path() + "/" + folder + ".jsonl");
        for (std::string line; std::getline(in, line);) run.trace.push_back(line);
        for (std::size_t n = 0; n < run.trace.size(); ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%06zu.png", n);
            run.frames.push_back(readPng(dir.path() + "/" + folder + name));
            ASSERT_EQ(run.frames.back().width, 64) << run.name << name;
        }
    }
    const Run &full = runs[0], &noScenes = runs[1], &noPictures = runs[2], &neither = runs[3];
    ASSERT_EQ(full.trace.size(), 904u);
    for (const Run* run : {&noScenes, &noPictures, &neither}) EXPECT_EQ(run->trace, full.trace) << run->name;

    // Per segment: how many frames each group changed, and whether the scenes alone lit any.
    std::map<int, int> framesIn, scenesShow, picturesShow, scenesAloneLit;
    for (std::size_t n = 0; n < full.trace.size(); ++n) {
        const int segment = static_cast<int>(field(full.trace[n], "state"));
        ++framesIn[segment];
        EXPECT_TRUE(std::all_of(neither.frames[n].rgb.begin(), neither.frames[n].rgb.end(),
                                [](uint8_t v) { return v == 0; }))
            << "frame " << n << " shows something with every layer hidden";
        scenesShow[segment] += noScenes.frames[n].rgb != full.frames[n].rgb;
        picturesShow[segment] += noPictures.frames[n].rgb != full.frames[n].rgb;
        scenesAloneLit[segment] += litShare(noPictures.frames[n]) > 0.0;
    }
    ASSERT_EQ(framesIn.size(), 11u) << "every segment was reached";
    for (const auto& [segment, frames] : framesIn) {
        EXPECT_GT(scenesShow[segment], 0) << "segment " << segment;
        EXPECT_EQ(picturesShow[segment], frames) << "segment " << segment << ": the background is a picture";
        EXPECT_GT(scenesAloneLit[segment], 0) << "segment " << segment;
    }
}

TEST_F(CaptureTool, RunsToTheEndOfTheSoundtrackUnlessToldOtherwise) {
    const RunResult r = run("--size 32x24 --fps 1 --free-run --trace trace.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir.path() + "/trace.jsonl");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    const double track = std::strtod(
        probe("-show_entries format=duration -of csv=p=0 '" + dataDir + "/data/track.mp3'").c_str(), nullptr);
    ASSERT_GT(track, 10.0);
    EXPECT_NEAR(lines, track, 1.0);  // one frame a second, to the last second of the track
}

TEST_F(CaptureTool, ContactSheetHasEverySegmentAndItsPaletteFigures) {
    const RunResult r = run("--size 160x120 --fps 5 --end 226 --contact-sheet sheet.png --palette");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("segments were reached"), std::string::npos) << r.err;
    const Picture sheet = readPng(dir.path() + "/sheet.png");
    EXPECT_EQ(sheet.width, 4 * 160 + 5 * 8);
    EXPECT_EQ(sheet.height, 3 * (120 + 13) + 4 * 8);  // eleven cells in three rows

    // A row of figures for every segment's picture and one for them all: the mean hue, how
    // colourful, the shares of the six sixths (red to magenta) and the share outside blue and
    // magenta.
    std::istringstream table(r.out);
    std::vector<std::string> rows;
    int farFromViolet = 0, nightsWithAThirdColour = 0;
    double allOutsideBlueAndMagenta = -1.0, allThirdColour = -1.0;
    for (std::string line; std::getline(table, line);) {
        if (line.rfind("Lightness", 0) == 0) break;  // the hue table ends where the lightness one starts
        std::istringstream fields(line);
        std::string name;
        double hue = -1.0, colourful = 0.0;
        if (!(fields >> name >> hue >> colourful) || hue < 0.0 || hue >= 360.0) continue;
        rows.push_back(name);
        double share[7];  // percent: red, yellow, green, cyan, blue, magenta, outside blue and magenta
        for (double& percent : share) {
            fields >> percent;
            fields.ignore(1);  // the percent sign
        }
        ASSERT_TRUE(fields) << line;
        const double thirdColour = share[1] + share[2] + share[3];
        if (name == "all") {
            allOutsideBlueAndMagenta = share[6];
            allThirdColour = thirdColour;
            continue;
        }
        if (hueDistance(hue, 263.0) >= 60.0) ++farFromViolet;
        const int segment = std::stoi(name);
        if (segment >= 3 && segment <= 8 && thirdColour >= 10.0) ++nightsWithAThirdColour;
    }
    const std::vector<std::string> expected = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "all"};
    EXPECT_EQ(rows, expected) << r.out;

    // The show keeps more than one palette: three segments or more in a colour far from the
    // violet of the night, and a fifth of the colour outside blue and magenta.
    EXPECT_GE(farFromViolet, 3) << r.out;
    EXPECT_GE(allOutsideBlueAndMagenta, 20.0) << r.out;
    // And a third family beside the rose and the blue-violet: a tenth of the colour in the
    // yellow, green and cyan sixths in three of the night's segments (3 to 8), and over the
    // whole show 8%.
    EXPECT_GE(nightsWithAThirdColour, 3) << r.out;
    EXPECT_GE(allThirdColour, 8.0) << r.out;

    // Then the lightness of every segment's frames and of them all, and the title's contrast.
    const auto lightness = lightnessTable(r.out);
    std::vector<std::string> lightnessRows;
    for (const auto& [name, row] : lightness) {
        lightnessRows.push_back(name);
        EXPECT_LE(row.p5, row.median) << name;
        EXPECT_LE(row.median, row.p95) << name;
    }
    std::sort(lightnessRows.begin(), lightnessRows.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(lightnessRows, sortedExpected) << r.out;
    EXPECT_NE(r.out.find("\nTitle contrast over "), std::string::npos) << r.out;
}

// The darks and lights each segment has reached, held at the look's targets so that no later
// change muddies them again: 5th percentile at most L* 10, 95th at least 70, a fifth of the
// pixels below L* 15, 1% above 80, a mean step between neighbours of 2.0 at 320x240. A segment
// is held only to the targets it meets today; the rest are still to be reached.
TEST_F(CaptureTool, SegmentsKeepTheDarksAndLightsTheyHaveReached) {
    const RunResult r = run("--size 320x240 --fps 1 --contact-sheet sheet.png --palette");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table = lightnessTable(r.out);
    enum Target { darkFifthPercentile, darkShare, brightShare, step };
    const struct {
        const char* segment;
        std::vector<Target> met;
    } segments[] = {
        {"1", {darkFifthPercentile}},
        {"2", {brightShare}},
        {"3", {darkFifthPercentile}},
        {"4", {darkFifthPercentile, darkShare}},
        {"5", {darkFifthPercentile, darkShare}},
        {"6", {darkFifthPercentile, darkShare}},
        {"7", {brightShare}},
    };
    for (const auto& s : segments) {
        ASSERT_EQ(table.count(s.segment), 1u) << s.segment << "\n" << r.out;
        const LightnessRow& row = table.at(s.segment);
        for (Target t : s.met) switch (t) {
            case darkFifthPercentile: EXPECT_LE(row.p5, 10.0) << "segment " << s.segment; break;
            case darkShare: EXPECT_GE(row.dark, 20.0) << "segment " << s.segment; break;
            case brightShare: EXPECT_GE(row.bright, 1.0) << "segment " << s.segment; break;
            case step: EXPECT_GE(row.step, 2.0) << "segment " << s.segment; break;
        }
    }
}

TEST_F(CaptureTool, FlashReportIsTheCheckersReportOfTheSameFrames) {
    RunResult r = run("--size 96x72 --fps 30 --end 2 --flash-report flashes.txt");
    const std::string report = readWholeFile(dir.path() + "/flashes.txt");
    ASSERT_EQ(report.rfind("Frames: 60 of 96x72 at 30 fps", 0), 0u) << report << r.err;
    const bool passes = report.find("\nPASS: ") != std::string::npos;
    EXPECT_EQ(r.status, passes ? 0 : 1) << report;
    const std::string verdict = report.substr(report.find(passes ? "\nPASS: " : "\nFAIL: ") + 1);
    EXPECT_NE(r.err.find(verdict), std::string::npos) << "the verdict is not printed:\n" << r.err;
    EXPECT_FALSE(fs::exists(dir.path() + "/shots"));

    r = run("--size 96x72 --fps 30 --end 2 --flash-report -");
    EXPECT_EQ(r.out, report);

    // The same frames written out and checked give the same report.
    ASSERT_EQ(run("--size 96x72 --fps 30 --end 2 --frames shots").status, 0);
    const std::string check = "'" + std::string(FLASHCHECK_TOOL) + "' --fps 30 '" + dir.path() +
                              "/shots' >'" + dir.path() + "/checked.txt'";
    const int status = std::system(check.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, passes ? 0 : 1);
    const std::string checked = readWholeFile(dir.path() + "/checked.txt");
    ASSERT_NE(checked.find("Frames:"), std::string::npos) << checked;
    EXPECT_EQ(checked.substr(checked.find("Frames:")), report);
}

// A show that flashes fails: the report is written, the verdict says which seconds are over,
// and the exit status is 1. The fixture is the show with its random flash picture made white,
// so the full-screen flashes the timeline draws on most frames become bright ones.
TEST_F(CaptureTool, AShowThatFlashesFailsAfterWritingItsReport) {
    const std::string flashing = showDataWithout("flashing", "vesperine2.jpg");
    Image white(64, 64);
    white.fill(Colour{1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(writeJPEG(white, flashing + "data/vesperine2.jpg", 90));

    // The heat map shows where: red for pixels with seven transitions or more in a second.
    const auto failingShare = [&](const std::string& name) {
        const Picture map = readPng(dir.path() + "/" + name);
        EXPECT_EQ(map.width, 96);
        EXPECT_EQ(map.height, 72);
        std::size_t red = 0;
        for (std::size_t i = 0; i + 2 < map.rgb.size(); i += 3)
            red += map.rgb[i] == 230 && map.rgb[i + 1] == 0 && map.rgb[i + 2] == 0;
        return map.rgb.empty() ? -1.0 : static_cast<double>(red) / (96 * 72);
    };
    for (const char* rate : {"--fps 60", "--fps 30"}) {
        const RunResult r = run("--data '" + flashing + "' --size 96x72 " + rate +
                                " --end 3 --flash-report flashes.txt --flash-map map.png");
        const std::string report = readWholeFile(dir.path() + "/flashes.txt");
        EXPECT_EQ(r.status, 1) << rate << "\n" << r.err;
        EXPECT_NE(report.find("\nFAIL: 3 of 3 seconds"), std::string::npos) << rate << "\n" << report;
        EXPECT_NE(r.err.find("FAIL: 3 of 3 seconds"), std::string::npos) << rate << "\n" << r.err;
        // Red all over but where the dusk pins the frame: the title its mask stamps black, and
        // the band's bright streaks, which the white flash only drives into white.
        EXPECT_GT(failingShare("map.png"), 0.8) << rate;
    }
    // The same show with its data as generated passes.
    const RunResult r = run("--size 96x72 --end 3 --flash-report - --flash-map passing.png");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const double share = failingShare("passing.png");
    EXPECT_GE(share, 0.0);
    EXPECT_LT(share, 0.25);
}

// The viewer picks what draws, and the tool names it once; a renderer the machine lacks ends
// the run with status 2 and the reason, a machine without EGL's drivers with the packages to
// install, and neither leaves a picture.
TEST_F(CaptureTool, DrawsWithTheRendererAskedForOrSaysWhyNot) {
    // A GPU that EGL can reach has a render node; the machines CI runs on have none.
    bool gpu = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/dri", ec))
        gpu = gpu || entry.path().filename().string().rfind("renderD", 0) == 0;
    const struct {
        const char* what;
        std::string args, env;
        int status;
        std::string says;
    } cases[] = {
        {"software", "--renderer software", "", 0, "(software)"},
        {"auto, software asked for", "", "LIBGL_ALWAYS_SOFTWARE=1", 0, "(software)"},
        {"hardware", "--renderer hardware", "", gpu ? 0 : 2, gpu ? "(GPU)" : "no GPU renderer"},
        {"hardware, software asked for", "--renderer hardware", "LIBGL_ALWAYS_SOFTWARE=1", 2,
         "LIBGL_ALWAYS_SOFTWARE asks for software"},
        {"no EGL driver", "", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json", 1, "libegl-mesa0"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args + " --size 64x48 --still 1 --output out.png", c.env);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": no '" << c.says << "' in\n" << r.err;
        const std::size_t named = r.err.find("drawing with");
        EXPECT_EQ(named != std::string::npos, c.status == 0) << c.what << "\n" << r.err;
        if (named != std::string::npos) {
            EXPECT_EQ(r.err.find("drawing with", named + 1), std::string::npos) << c.what << ": named twice";
        }
        EXPECT_EQ(fs::exists(dir.path() + "/out.png"), c.status == 0) << c.what;
        fs::remove(dir.path() + "/out.png");
    }
}

TEST_F(CaptureTool, FailuresStopWithAReasonAndLeaveFilesAlone) {
    const std::string empty = dir.file("empty/");
    dir.write("plain.txt", "not a folder");
    dir.write("keep.mp4", "an earlier video");
    dir.write("fake/ffmpeg", "#!/bin/sh\nexit 3\n");
    fs::permissions(dir.path() + "/fake/ffmpeg", fs::perms::owner_all);
    // The whole show but its soundtrack.
    const std::string noTrack = showDataWithout("notrack", "track.mp3");

    const struct {
        const char* what;
        std::string args, env;
        int status;
        std::vector<std::string> messages;
    } cases[] = {
        // Missing data gets the demo's own start-up messages, whatever output was asked for.
        {"missing data, still", "--data '" + empty + "' --still 0.5 --output out.png", "", 1,
         {"MESH error: couldn't load!", "Initialization Failed.", "could not start from the data in"}},
        {"missing data, video", "--data '" + empty + "' --video out.mp4", "", 1,
         {"MESH error: couldn't load!", "Initialization Failed."}},
        {"missing data, frames", "--data '" + empty + "' --frames shots", "", 1,
         {"MESH error: couldn't load!", "Initialization Failed."}},
        {"missing data, trace", "--data '" + empty + "' --trace t.jsonl", "", 1,
         {"MESH error: couldn't load!", "Initialization Failed."}},
        {"unwritable output", "--still 0.5 --output plain.txt/out.png", "", 1, {"can't write"}},
        {"unwritable frames folder", "--end 1 --frames plain.txt/shots", "", 1, {"can't make the folder"}},
        {"unwritable flash report", "--end 1 --flash-report plain.txt/r.txt", "", 1, {"can't write"}},
        {"no ffmpeg", "--end 1 --video out.mp4", "PATH='" + empty + "'", 1, {"ffmpeg not found"}},
        {"failing ffmpeg", "--size 64x48 --end 1 --video keep.mp4", "PATH='" + dir.path() + "/fake'", 1,
         {"ffmpeg"}},
        {"no soundtrack to end at", "--data '" + noTrack + "' --trace t.jsonl", "", 1,
         {"can't read the soundtrack", "--end SEC"}},
        {"no soundtrack for the video", "--data '" + noTrack + "' --end 1 --video out.mp4", "", 1,
         {"can't read the soundtrack"}},
        {"bad command line", "--fps fast --trace t", "", 2, {"--fps takes", "--help"}},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.what << ": no '" << m << "' in\n" << r.err;
        EXPECT_FALSE(fs::exists(dir.path() + "/out.png")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() + "/out.mp4")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() + "/shots")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() + "/t.jsonl")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() + "/keep.mp4.partial")) << c.what;
        EXPECT_EQ(readWholeFile(dir.path() + "/keep.mp4"), "an earlier video") << c.what;
    }
}

}  // namespace
