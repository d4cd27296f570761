// vesperine-flashcheck run as a viewer runs it: a folder of PNG frames in name order, a video
// through ffmpeg, its exit status for each verdict and for input it cannot use.
#include "tests/support/TempDir.h"
#include "tools/capture/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string tool = FLASHCHECK_TOOL;

class FlashCheckTool : public ::testing::Test {
protected:
    RunResult run(const std::string& args) {
        return runInFolder(dir, tool, args);
    }

    // Writes `count` 48x36 frames into `folder`, frame n all white when `lit(n)` and black
    // otherwise, named frame000.png on, in the order given by `order` (default: 0, 1, 2...).
    void writeFrames(const std::string& folder, int count, const std::function<bool(int)>& lit,
                     std::vector<int> order = {}) {
        fs::create_directories(dir.path() + "/" + folder);
        if (order.empty())
            for (int n = 0; n < count; ++n) order.push_back(n);
        for (const int n : order) {
            const std::vector<uint8_t> rgb(48 * 36 * 3, lit(n) ? 255 : 0);
            char name[32];
            std::snprintf(name, sizeof name, "/frame%03d.png", n);
            std::string error;
            ASSERT_TRUE(writePng(dir.path() + "/" + folder + name, rgb.data(), 48, 36, 1, &error)) << error;
        }
    }

    TempDir dir;
};

// `transitions` changes a second at `fps` frames a second, starting dark.
std::function<bool(int)> squareWave(int transitions, int fps) {
    return [=](int n) { return (n * transitions / fps) % 2 == 1; };
}

TEST_F(FlashCheckTool, FolderVerdictsAndTheFrameRate) {
    writeFrames("four", 180, squareWave(8, 60));
    RunResult r = run("four");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Input: folder four, 180 PNG frames taken at 60 fps"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Frames: 180 of 48x36 at 60 fps"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Seconds over the limit: 0-2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAIL: 3 of 3 seconds"), std::string::npos) << r.out;

    writeFrames("three", 180, squareWave(6, 60));
    r = run("three");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("PASS"), std::string::npos) << r.out;

    // The same frames taken at half the rate flash half as often.
    r = run("--fps 30 four");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Frames: 180 of 48x36 at 30 fps"), std::string::npos) << r.out;
    r = run("--fps=120 three");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
}

TEST_F(FlashCheckTool, FramesAreReadInNameOrder) {
    // Dark for half a second, then bright: one transition in name order, written to the disk
    // in a shuffled order that would flash if it were followed.
    std::vector<int> order(60);
    for (int n = 0; n < 60; ++n) order[n] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    writeFrames("step", 60, [](int n) { return n >= 30; }, order);
    const RunResult r = run("step");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("worst 0.5 flashes"), std::string::npos) << r.out;
}

TEST_F(FlashCheckTool, VideoThroughFfmpegAtItsOwnRate) {
    // Four flashes a second at 30 fps, encoded losslessly enough for black and white.
    writeFrames("frames", 90, squareWave(8, 30));
    const std::string encode = "ffmpeg -v error -y -framerate 30 -i '" + dir.path() +
                               "/frames/frame%03d.png' -c:v libx264 -qp 0 -pix_fmt yuv444p '" +
                               dir.path() + "/flash.mp4'";
    ASSERT_EQ(std::system(encode.c_str()), 0) << "ffmpeg (Debian package 'ffmpeg') could not make the video";
    RunResult r = run("flash.mp4");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Input: video flash.mp4, taken at 30 fps"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Frames: 90 of 48x36 at 30 fps"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("worst 4.0 flashes"), std::string::npos) << r.out;
    // The folder it was made from gives the same table.
    const RunResult folder = run("--fps 30 frames");
    EXPECT_EQ(folder.out.substr(folder.out.find("Frames:")), r.out.substr(r.out.find("Frames:")));

    dir.write("broken.mp4", "not a video at all");
    r = run("broken.mp4");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("broken.mp4"), std::string::npos) << r.err;
}

TEST_F(FlashCheckTool, BadInputAndCommandLinesExitWithTwo) {
    writeFrames("mixed", 3, squareWave(8, 60));
    const std::vector<uint8_t> wide(50 * 36 * 3, 0);
    std::string error;
    ASSERT_TRUE(writePng(dir.path() + "/mixed/frame003.png", wide.data(), 50, 36, 1, &error)) << error;
    fs::create_directories(dir.path() + "/empty");
    writeFrames("garbled", 2, squareWave(8, 60));
    dir.write("garbled/frame001.png", "not a picture");

    struct Bad {
        const char* args;
        const char* says;  // in the message on standard error
    };
    const Bad cases[] = {
        {"mixed", "all frames must be of one size"},
        {"empty", "no .png frames"},
        {"garbled", "frame001.png"},
        {"missing", "no such file or folder"},
        {"", "no INPUT"},
        {"empty mixed", "one INPUT only"},
        {"--fps 0 mixed", "--fps takes"},
        {"--fps 1001 mixed", "--fps takes"},
        {"--fps mixed", "--fps takes"},
        {"--speed 2 mixed", "unknown option"},
    };
    for (const Bad& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }

    const RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* cited : {"WCAG 2.2", "2.3.1", "Three Flashes or Below Threshold", "ITU-R BT.1702"})
        EXPECT_NE(help.out.find(cited), std::string::npos) << cited;
}

}  // namespace
