// The capture command line: accepted forms, refusals with their reasons, and the frames a
// run covers.
#include "tools/capture/CaptureOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The vector is passed as argc/argv with the options starting at index 0, so there is no program
// name in front of them.
bool parse(const std::vector<const char*>& args, CaptureOptions* options, std::string* error) {
    return parseCaptureOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CaptureOptions, DefaultsAndEveryOptionInBothForms) {
    CaptureOptions o;
    std::string error;
    // --trace alone gives the run something to do; every other field keeps its default.
    ASSERT_TRUE(parse({"--trace", "t.jsonl"}, &o, &error)) << error;
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.start, 0.0);
    EXPECT_FALSE(o.hasEnd);
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_EQ(o.output, CaptureOutput::None);
    EXPECT_EQ(o.tracePath, "t.jsonl");
    EXPECT_FALSE(o.unpaced);

    // Both spellings are mixed here: --fps=30 and --start=12.5 carry their value after '=', and
    // the others take the next argument. Giving --end also sets hasEnd.
    ASSERT_TRUE(parse({"--data", "d", "--fps=30", "--size", "1920x1080", "--start=12.5", "--end",
                       "20", "--video", "out.mp4"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    EXPECT_EQ(o.start, 12.5);
    EXPECT_TRUE(o.hasEnd);
    EXPECT_EQ(o.end, 20.0);
    EXPECT_EQ(o.output, CaptureOutput::Video);
    EXPECT_EQ(o.outputPath, "out.mp4");

    // A still's second goes to stillTime, not to start, and --output supplies the still's path.
    ASSERT_TRUE(parse({"--still", "3.25", "--output", "s.png"}, &o, &error)) << error;
    EXPECT_EQ(o.output, CaptureOutput::Still);
    EXPECT_EQ(o.stillTime, 3.25);
    EXPECT_EQ(o.outputPath, "s.png");

    ASSERT_TRUE(parse({"--frames", "dir", "--free-run"}, &o, &error));
    EXPECT_EQ(o.output, CaptureOutput::Frames);
    EXPECT_TRUE(o.unpaced);
    // A flag given '=value' is refused with its own message, while --palette=yes in the refusals
    // below is reported as an unknown option.
    EXPECT_FALSE(parse({"--frames", "dir", "--free-run=yes"}, &o, &error));
    EXPECT_EQ(error, "--free-run takes no value");
    ASSERT_TRUE(parse({"--contact-sheet", "c.png", "--trace", "-"}, &o, &error));
    EXPECT_EQ(o.output, CaptureOutput::ContactSheet);
    EXPECT_EQ(o.tracePath, "-");
    EXPECT_FALSE(o.palette);
    ASSERT_TRUE(parse({"--palette", "--contact-sheet", "c.png"}, &o, &error)) << error;
    EXPECT_TRUE(o.palette);
    EXPECT_EQ(o.outputPath, "c.png");
    ASSERT_TRUE(parse({"--flash-report", "r.txt", "--end", "30"}, &o, &error)) << error;
    EXPECT_EQ(o.output, CaptureOutput::FlashReport);
    EXPECT_EQ(o.outputPath, "r.txt");
    EXPECT_EQ(o.flashMapPath, "");
    // '-' is accepted as the report path, and --flash-map is set only when it is given.
    ASSERT_TRUE(parse({"--flash-report", "-", "--flash-map", "m.png"}, &o, &error)) << error;
    EXPECT_EQ(o.flashMapPath, "m.png");

    EXPECT_FALSE(o.hideScenes);
    EXPECT_FALSE(o.hidePictures);
    ASSERT_TRUE(parse({"--hide", "scenes", "--still", "1", "--output", "s.png"}, &o, &error)) << error;
    EXPECT_TRUE(o.hideScenes);
    EXPECT_FALSE(o.hidePictures);
    // --hide can be repeated in either spelling, and each use adds its group, so both flags end up
    // set.
    ASSERT_TRUE(parse({"--hide=pictures", "--video", "v.mp4", "--hide", "scenes"}, &o, &error)) << error;
    EXPECT_TRUE(o.hideScenes);
    EXPECT_TRUE(o.hidePictures);

    EXPECT_EQ(o.renderer, headless::Renderer::Auto);
    EXPECT_EQ(o.preset, "medium");  // a video for keeping, unless told otherwise
    ASSERT_TRUE(parse({"--renderer", "software", "--video", "v.mp4", "--preset=veryfast"}, &o, &error)) << error;
    EXPECT_EQ(o.renderer, headless::Renderer::Software);
    EXPECT_EQ(o.preset, "veryfast");
    ASSERT_TRUE(parse({"--renderer=hardware", "--trace", "t"}, &o, &error)) << error;
    EXPECT_EQ(o.renderer, headless::Renderer::Hardware);
    ASSERT_TRUE(parse({"--renderer", "auto", "--trace", "t"}, &o, &error)) << error;
    EXPECT_EQ(o.renderer, headless::Renderer::Auto);

    // --help makes the parse succeed even though a following "--fps nonsense" is refused
    // everywhere else.
    ASSERT_TRUE(parse({"--help", "--fps", "nonsense"}, &o, &error));
    EXPECT_TRUE(o.help);
}

// The refusals trace the limits: fps must be a whole number from 1 to 1000, width and height must
// be nonzero and not huge, start must not be negative, end must be a finite plain number greater
// than start, and a video needs even dimensions. Only one output may be chosen, and options tied
// to an output need that output.
TEST(CaptureOptions, RefusesWithAReason) {
    const struct {
        std::vector<const char*> args;
        const char* reason;  // a part of the message
    } cases[] = {
        {{}, "nothing to do"},
        {{"--data", "d"}, "nothing to do"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--trace"}, "--trace needs a value"},
        {{"--fps", "0", "--trace", "t"}, "--fps takes"},
        {{"--fps", "-5", "--trace", "t"}, "--fps takes"},
        {{"--fps", "60.5", "--trace", "t"}, "--fps takes"},
        {{"--fps", "1001", "--trace", "t"}, "--fps takes"},
        {{"--size", "640", "--trace", "t"}, "--size takes"},
        {{"--size", "0x480", "--trace", "t"}, "--size takes"},
        {{"--size", "640x480x3", "--trace", "t"}, "--size takes"},
        {{"--size", "99999x480", "--trace", "t"}, "--size takes"},
        {{"--start", "-1", "--trace", "t"}, "--start takes"},
        {{"--end", "nan", "--trace", "t"}, "--end takes"},
        {{"--end", "inf", "--trace", "t"}, "--end takes"},
        {{"--end", "5s", "--trace", "t"}, "--end takes"},
        {{"--start", "5", "--end", "5", "--trace", "t"}, "--end must come after --start"},
        {{"--video", "v.mp4", "--frames", "f"}, "choose one of"},
        {{"--still", "1", "--contact-sheet", "c.png", "--output", "o.png"}, "choose one of"},
        {{"--flash-report", "r.txt", "--frames", "f"}, "choose one of"},
        {{"--flash-report", ""}, "--flash-report needs a file name"},
        {{"--still", "1"}, "--still needs --output"},
        {{"--output", "o.png"}, "--output goes with --still"},
        {{"--still", "1", "--output", "o.png", "--end", "4"}, "leave out --start and --end"},
        {{"--video", "v.mp4", "--size", "641x480"}, "even width and height"},
        {{"--video", ""}, "--video needs a file name"},
        {{"--hide", "tunnel", "--trace", "t"}, "--hide takes 'scenes' or 'pictures'"},
        {{"--trace", "t", "--hide"}, "--hide needs a value"},
        {{"--palette", "--still", "1", "--output", "o.png"}, "--palette goes with --contact-sheet"},
        {{"--flash-map", "m.png", "--contact-sheet", "c.png"}, "--flash-map goes with --flash-report"},
        {{"--flash-report", "r.txt", "--flash-map="}, "--flash-map needs a file name"},
        {{"--contact-sheet", "c.png", "--palette=yes"}, "unknown option '--palette=yes'"},
        {{"--renderer", "gpu", "--trace", "t"}, "--renderer takes 'auto', 'software' or 'hardware'"},
        {{"--video", "v.mp4", "--preset", "fastest"}, "--preset takes one of x264's presets"},
        {{"--video", "v.mp4", "--preset", ""}, "--preset takes one of x264's presets"},
        {{"--frames", "f", "--preset", "veryfast"}, "--preset goes with --video"},
    };
    // Each case starts from fresh options, so no field carries over from an earlier failure.
    for (const auto& c : cases) {
        CaptureOptions o;
        std::string error;
        std::string line;
        // The joined arguments label a failing case in the test output.
        for (const char* a : c.args) line += std::string(a) + " ";
        EXPECT_FALSE(parse(c.args, &o, &error)) << line;
        // The reason only has to appear somewhere in the error, so a message can say more without
        // breaking the case.
        EXPECT_NE(error.find(c.reason), std::string::npos) << line << "-> " << error;
    }
}

// --help has an entry for each option the command line reads, in the same order, and for no
// other: an option added without its help, or help left for one taken away, shows here.
TEST(CaptureOptions, HelpListsEveryOptionItReads) {
    std::vector<std::string> listed;
    std::istringstream help(captureUsage());
    for (std::string line; std::getline(help, line);) {
        // Only lines that begin with two spaces and then "--" count as entries; wrapped text and
        // other lines are skipped.
        if (line.rfind("  --", 0) != 0) continue;
        // The name runs from column 2 to the next space, so "  --fps N ..." gives "--fps".
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        if (listed.empty() || listed.back() != name) listed.push_back(name);  // --hide has two entries
    }
    // captureOptionNames has no --help, so it is appended here, which also requires --help to be
    // the last entry in the usage text.
    std::vector<std::string> read = captureOptionNames();
    read.push_back("--help");
    EXPECT_EQ(listed, read);
}

// Both numbers are frame indexes counted from frame 0, and both round up. For example, 10 fps from
// 0.05 s to 0.31 s gives firstWritten = ceil(0.5) = 1 and frameCount = ceil(3.1) = 4, so frames 1
// to 3 are written. frameCount is the end index, not the number of frames written.
TEST(CaptureOptions, FramePlanCountsWholeFramesOfShowTime) {
    const struct {
        int fps;
        double start, end;
        int64_t firstWritten, frameCount;
    } cases[] = {
        {60, 0.0, 2.0, 0, 120},      // frames 0..119 cover [0, 2)
        {10, 18.5, 19.0, 185, 190},  // seconds that are whole frames stay on them
        {10, 0.05, 0.31, 1, 4},      // a second between frames starts at the next one
        {30, 0.0, 0.01, 0, 1},       // any end past 0 runs frame 0
        {7, 1.0, 1.0, 7, 7},         // an end at the start writes nothing
    };
    for (const auto& c : cases) {
        CaptureOptions o;
        o.fps = c.fps;
        o.start = c.start;
        const FramePlan plan = planFrames(o, c.end);
        EXPECT_EQ(plan.firstWritten, c.firstWritten) << c.fps << " fps from " << c.start;
        EXPECT_EQ(plan.frameCount, c.frameCount) << c.fps << " fps to " << c.end;
    }

    // A still ignores start and the end passed in and writes one frame: firstWritten is the frame
    // index on show and frameCount is one more. At 10 fps, 2.0 s gives 20 and 21 even though the
    // end given is 0.
    CaptureOptions still;
    still.output = CaptureOutput::Still;
    still.fps = 10;
    still.stillTime = 2.0;
    FramePlan plan = planFrames(still, 0.0);
    EXPECT_EQ(plan.firstWritten, 20);
    EXPECT_EQ(plan.frameCount, 21);
    // 2.09 s at 10 fps is 20.9 frames; this is rounded down, not up, to frame 20.
    still.stillTime = 2.09;  // the frame on show at that second
    plan = planFrames(still, 0.0);
    EXPECT_EQ(plan.firstWritten, 20);
}

}  // namespace
