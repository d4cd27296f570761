// The soundtrack in the real program, under Xvfb, driven as a viewer would with xdotool: a
// missing track stops the start-up with its error box and no window, an audio device that
// cannot be opened or "No Sound" leave the demo running silent, and with sound on the track
// reaches SDL's disk audio driver from its start.
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const title = "Tarnquil : Vesperine";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MusicInTheProgram : public ::testing::Test {
protected:
    // One Xvfb server for the suite (each test case runs in a process of its own under CTest, so
    // this is still one per test), without a window manager.
    static void SetUpTestSuite() {
        if (!fs::exists(VESPERINE_PROGRAM) || !fs::exists(std::string(VESPERINE_DATA) + "/data/track.mp3")) return;
        xserver_ = std::make_unique<XServer>();
        if (!xserver_->start(1280, 1024, false)) xserverError_ = xserver_->error();
    }
    static void TearDownTestSuite() { xserver_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(VESPERINE_PROGRAM)) << "the program is not built: no " << VESPERINE_PROGRAM;
        ASSERT_TRUE(fs::exists(std::string(VESPERINE_DATA) + "/data/track.mp3"))
            << "the generated show is not built: no " << VESPERINE_DATA << "/data/track.mp3";
        ASSERT_TRUE(xserver_ && xserverError_.empty()) << xserverError_;
    }
    void TearDown() override { stopChild(pid_); }

    // The ids of the windows whose title is exactly `name`.
    static std::set<std::string> windowsNamed(const std::string& name) {
        const std::vector<std::string> ids = findWindows(*xserver_, name, false);
        return std::set<std::string>(ids.begin(), ids.end());
    }

    // Focuses a window and types keys into it, as the viewer would.
    static void type(const std::string& window, const std::string& keys) { typeKeys(*xserver_, window, keys); }

    // Lays out a copy of the program with the generated data beside it (the program reads its
    // data from its own folder); `withTrack` false leaves data/track.mp3 out.
    void layOut(bool withTrack) {
        fs::copy_file(VESPERINE_PROGRAM, dir_.file("vesperine"));
        for (const char* folder : {"gfx", "res"})
            fs::create_directory_symlink(fs::path(VESPERINE_DATA) / folder, dir_.file(folder));
        fs::create_directories(dir_.file("data"));
        for (const auto& entry : fs::directory_iterator(fs::path(VESPERINE_DATA) / "data"))
            if (withTrack || entry.path().filename() != "track.mp3")
                fs::create_symlink(entry.path(), fs::path(dir_.file("data")) / entry.path().filename());
    }

    // Starts the program and returns the id of its start-up dialog once it shows.
    std::string start(const std::string& audioDriver) {
        ChildOptions options;
        options.environment = {xserver_->displayEntry(), "SDL_AUDIODRIVER=" + audioDriver,
                               "SDL_DISKAUDIOFILE=" + audioFile(), "NO_AT_BRIDGE=1"};
        options.stderrPath = errors();
        pid_ = spawnChild({dir_.file("vesperine")}, options);
        const std::string dialog = waitForNewWindow(title, {}, 20s);
        dialogs_ = {dialog};
        return dialog;
    }

    // Waits for a window titled `name` other than those in `known`; empty on timeout.
    std::string waitForNewWindow(const std::string& name, const std::set<std::string>& known,
                                 std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline && waitChild(pid_, 0ms) == -1) {
            for (const std::string& id : windowsNamed(name))
                if (!known.count(id)) return id;
            std::this_thread::sleep_for(100ms);
        }
        return std::string();
    }

    // The demo window once the dialog has closed and the show has loaded; empty if none comes.
    std::string waitForDemoWindow() { return waitForNewWindow(title, dialogs_, 30s); }

    std::string errors() const { return dir_.file("stderr.txt"); }
    std::string audioFile() const { return dir_.file("played.raw"); }

    TempDir dir_;
    pid_t pid_ = -1;
    std::set<std::string> dialogs_;
    static std::unique_ptr<XServer> xserver_;
    static std::string xserverError_;
};

std::unique_ptr<XServer> MusicInTheProgram::xserver_;
std::string MusicInTheProgram::xserverError_;

TEST_F(MusicInTheProgram, MissingTrackShowsFileNotFoundAndExitsOneWithoutAWindow) {
    layOut(false);
    const std::string dialog = start("disk");
    ASSERT_FALSE(dialog.empty()) << readFile(errors());
    type(dialog, "Return");  // "BeginDemo" with sound on

    // Watch every window titled like the demo until the error box shows: only the dialog may.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string box;
    while (box.empty() && std::chrono::steady_clock::now() < deadline && waitChild(pid_, 0ms) == -1) {
        for (const std::string& id : windowsNamed(title))
            EXPECT_TRUE(dialogs_.count(id)) << "a demo window was created";
        const std::set<std::string> boxes = windowsNamed("Error");
        if (!boxes.empty()) box = *boxes.begin();
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(box.empty()) << "no error box; stderr:\n" << readFile(errors());
    EXPECT_NE(readFile(errors()).find("Error: File not found\n"), std::string::npos) << readFile(errors());
    EXPECT_TRUE(windowsNamed(title).empty()) << "a window is up behind the error box";

    type(box, "Return");  // OK
    EXPECT_EQ(waitChild(pid_, 10000ms), 1);
    EXPECT_FALSE(fs::exists(audioFile()) && readFile(audioFile()).find_first_not_of('\0') != std::string::npos)
        << "nothing was played";
}

TEST_F(MusicInTheProgram, AudioDeviceThatCannotOpenLeavesTheDemoRunningSilent) {
    layOut(true);
    const std::string dialog = start("no-such-audio-driver");
    ASSERT_FALSE(dialog.empty()) << readFile(errors());
    type(dialog, "alt+w Return");  // windowed, sound on

    const std::string demo = waitForDemoWindow();
    ASSERT_FALSE(demo.empty()) << readFile(errors());
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(waitChild(pid_, 0ms), -1) << "the demo stopped; stderr:\n" << readFile(errors());
    EXPECT_TRUE(windowsNamed("Error").empty()) << readFile(errors());

    type(demo, "Escape");
    EXPECT_EQ(waitChild(pid_, 10000ms), 0) << readFile(errors());
}

TEST_F(MusicInTheProgram, NoSoundRunsSilentWithoutTouchingTheSoundtrack) {
    layOut(false);  // not even opened: a missing track goes unnoticed
    const std::string dialog = start("disk");
    ASSERT_FALSE(dialog.empty()) << readFile(errors());
    type(dialog, "alt+w alt+n Return");

    const std::string demo = waitForDemoWindow();
    ASSERT_FALSE(demo.empty()) << readFile(errors());
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(waitChild(pid_, 0ms), -1) << "the demo stopped; stderr:\n" << readFile(errors());
    EXPECT_TRUE(windowsNamed("Error").empty()) << readFile(errors());

    type(demo, "Escape");
    EXPECT_EQ(waitChild(pid_, 10000ms), 0) << readFile(errors());
    EXPECT_FALSE(fs::exists(audioFile())) << "the audio output was opened";
}

TEST_F(MusicInTheProgram, SoundOnPlaysTheTrackFromItsStart) {
    layOut(true);
    const std::string dialog = start("disk");
    ASSERT_FALSE(dialog.empty()) << readFile(errors());
    type(dialog, "alt+w Return");

    const std::string demo = waitForDemoWindow();
    ASSERT_FALSE(demo.empty()) << readFile(errors());
    std::this_thread::sleep_for(3s);
    type(demo, "Escape");
    EXPECT_EQ(waitChild(pid_, 10000ms), 0) << readFile(errors());

    const std::string bytes = readFile(audioFile());
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    const std::vector<int16_t> track = decodeMp3(std::string(VESPERINE_DATA) + "/data/track.mp3", 44100, 2);
    ASSERT_FALSE(track.empty());

    // Silence may come before the track starts and after the stream is closed.
    while (!played.empty() && played.back() == 0) played.pop_back();
    size_t p = 0, t = 0;
    while (p < played.size() && played[p] == 0) ++p;
    while (t < track.size() && track[t] == 0) ++t;
    p &= ~size_t(1);
    t &= ~size_t(1);
    ASSERT_LT(p, played.size()) << "only silence reached the audio driver";
    const size_t count = std::min(played.size() - p, track.size() - t);
    EXPECT_GT(count, size_t(44100) * 2) << "less than a second of the track was played";
    size_t same = 0;
    while (same < count && played[p + same] == track[t + same]) ++same;
    EXPECT_EQ(same, count) << "the played samples leave the track at frame " << same / 2;
}

}  // namespace
