// The Windows program under Wine, used as a viewer would: the start-up dialog found and driven
// through its mnemonics, the demo window measured from inside Windows (vesperine-probe), the
// picture read off the X server, the display mode watched, message boxes read and answered,
// and the samples that reach the audio device (an ALSA file device) compared with the track.
// Every case checks what the program did, never only its exit code: Wine can end a program it
// could not load with 0. The cases share one prefix (a CTest fixture makes it) and run one at
// a time, each on an X server of its own; the prefix opens programs in a 1024x768 desktop.
// The fixture also decides, once per run, which program the behaviour cases start: the 32-bit
// release build where the machine executes 32-bit code, else the 64-bit build through wine64.
// The file checks always look at the 32-bit release file.
#include "tests/music/Mp3Fixture.h"
#include "tests/support/LoopReport.h"
#include "tests/support/PlayerMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const char* const title = "Tarnquil : Vesperine";
const std::string win32Folder = VESPERINE_WIN32_DIR;  // the 32-bit release build's bin/
const std::string win64Folder = VESPERINE_WIN64_DIR;  // the 64-bit build's bin/
const std::string prefix = VESPERINE_WINE_PREFIX;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program this run exercises, as the prefix fixture decided it (tests/win32/wine-mode.sh).
struct WineMode {
    int bits = 0;             // 32 or 64; 0 when the prefix holds no decision
    std::string loader;       // the Wine loader that starts it
    std::string reason;
    std::string folder() const { return bits == 32 ? win32Folder : win64Folder; }
};

const WineMode& wineMode() {
    static const WineMode mode = [] {
        WineMode m;
        std::istringstream in(readFile(prefix + "/vesperine-wine-mode"));
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "bits") m.bits = std::atoi(value.c_str());
            if (key == "loader") m.loader = value;
            if (key == "reason") m.reason = value;
        }
        if (m.bits != 32 && m.bits != 64) m.bits = 0;
        return m;
    }();
    return mode;
}

// Says in the run's output which program the cases exercise, and why.
class SayWhichProgram : public ::testing::Environment {
    void SetUp() override {
        const WineMode& mode = wineMode();
        if (mode.bits)
            std::printf("[ wine     ] the %d-bit program (%s/vesperine.exe) through %s, because %s\n", mode.bits,
                        mode.folder().c_str(), mode.loader.c_str(), mode.reason.c_str());
    }
};
[[maybe_unused]] const auto* sayWhichProgram = ::testing::AddGlobalTestEnvironment(new SayWhichProgram);

template <class Condition>
bool until(double seconds, Condition condition) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

// The lines of a Windows program's output (its text-mode output ends lines with CR LF).
std::vector<std::string> lines(const std::string& output) {
    std::vector<std::string> all;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        all.push_back(line);
    }
    return all;
}

// "key value" lines of the probe's output, by key (the first line with each key).
std::map<std::string, std::string> facts(const std::string& output) {
    std::map<std::string, std::string> found;
    for (const std::string& line : lines(output)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) found.emplace(line.substr(0, space), line.substr(space + 1));
    }
    return found;
}

// Brightness of a screen rectangle, 0 to 1, read off the X server.
struct Picture {
    double mean = -1;       // mean of the colour channels
    double burnt = 0;       // share of pixels with every channel at 250 or more
    int colours = 0;        // distinct colours on a sample grid
};

Picture grab(const XServer& x, int left, int top, int width, int height) {
    Picture picture;
    Display* display = XOpenDisplay(x.display().c_str());
    if (!display) return picture;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        double sum = 0;
        long burnt = 0, count = 0;
        std::vector<unsigned long> seen;
        for (int y = 0; y < height; y += 2)
            for (int xx = 0; xx < width; xx += 2) {
                const unsigned long pixel = XGetPixel(image, xx, y);
                const int r = static_cast<int>((pixel >> 16) & 0xff), g = static_cast<int>((pixel >> 8) & 0xff),
                          b = static_cast<int>(pixel & 0xff);
                sum += (r + g + b) / (3.0 * 255.0);
                burnt += r >= 250 && g >= 250 && b >= 250;
                ++count;
                if (seen.size() < 4096 && (xx % 16 == 0 && y % 16 == 0) &&
                    std::find(seen.begin(), seen.end(), pixel) == seen.end())
                    seen.push_back(pixel);
            }
        picture.mean = sum / static_cast<double>(count);
        picture.burnt = static_cast<double>(burnt) / static_cast<double>(count);
        picture.colours = static_cast<int>(seen.size());
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}

class Win32Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(prefix + "/user.reg")) << "no Wine prefix at " << prefix;
        ASSERT_NE(wineMode().bits, 0) << "the prefix at " << prefix << " does not say which program to run";
        RecordProperty("wine_program", std::to_string(wineMode().bits) + "-bit: " + wineMode().reason);
        ASSERT_TRUE(fs::exists(program())) << "no " << program() << ": build it with scripts/build-win32.sh";
        ASSERT_TRUE(fs::exists(probeProgram())) << "no " << probeProgram();
        ASSERT_TRUE(x_.start(1024, 768, false)) << x_.error();
    }

    void TearDown() override {
        // Whatever still runs in the prefix goes before its X server does.
        if (demo_ > 0 && waitChild(demo_, 0ms) == -1) captureOutput({"wineserver", "-k"}, environment());
        stopChild(demo_);
        captureOutput({"wineserver", "-w"}, environment(), 30s);
        x_.stop();
        if (desktopChanged_) setDesktop("1024x768");
    }

    // The size of the prefix's virtual desktop (its programs must not be running).
    void setDesktop(const std::string& size) {
        captureOutput({wineMode().loader, "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default", "/d", size,
                       "/f"},
                      environment(), 60s);
        captureOutput({"wineserver", "-w"}, environment(), 30s);
        desktopChanged_ = size != "1024x768";
    }

    virtual std::string program() const { return wineMode().folder() + "/vesperine.exe"; }
    static std::string probeProgram() { return wineMode().folder() + "/vesperine-probe.exe"; }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = {"WINEPREFIX=" + prefix, "WINELOADER=" + wineMode().loader, "WINEDEBUG=-all",
                                        "WINEDLLOVERRIDES=mscoree,mshtml=", x_.displayEntry()};
        if (!home_.empty()) env.push_back("HOME=" + home_);
        env.insert(env.end(), extraEnvironment_.begin(), extraEnvironment_.end());
        return env;
    }

    // Starts the program from an unrelated working folder (it must find its data itself).
    void start(const std::string& exe = "", const std::vector<std::string>& arguments = {}) {
        ScopedWorkingDirectory elsewhere(scratch_.path());
        ChildOptions options;
        options.environment = environment();
        options.stdoutPath = options.stderrPath = log_;
        std::vector<std::string> argv = {wineMode().loader, exe.empty() ? program() : exe};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        demo_ = spawnChild(argv, options);
    }

    std::string probe(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {wineMode().loader, probeProgram()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return captureOutput(argv, environment(), 30s);
    }

    // The start-up dialog's check states, once it is up; empty when it never comes.
    std::map<std::string, std::string> waitDialog() {
        std::map<std::string, std::string> state;
        until(90, [&] {
            const std::string out = probe({"state", title});
            if (out.find("checked") == std::string::npos) return false;
            std::istringstream in(out);
            std::string word, id, value;
            while (in >> word >> id >> value) state[id] = value;
            return true;
        });
        return state;
    }

    // The demo window's facts once it is up and the foreground window, so that the keys typed next
    // reach it; empty when it never gets there. A loaded machine can map the window well
    // before it takes the focus, and a key typed in between goes nowhere.
    std::map<std::string, std::string> waitWindow(double seconds = 90) {
        std::map<std::string, std::string> window;
        const bool up = until(seconds, [&] {
            window = facts(probe({"window", title}));
            return window.count("client") != 0 && window["foreground"] == "1";
        });
        if (!up) window.clear();
        return window;
    }

    // The text of the message box with `caption`, once it is up; empty when it never comes.
    std::string waitBox(const std::string& caption) {
        std::string text;
        until(60, [&] {
            const auto found = facts(probe({"box", caption}));
            if (!found.count("text")) return false;
            text = found.at("text");
            return true;
        });
        return text;
    }

    void keys(const std::string& names) const { typeKeys(x_, "", names); }

    // The picture in the demo window's client area (640 x 480), read off the X server at the
    // origin the probe gave; an empty picture (mean -1) when the origin cannot be read.
    Picture clientPicture(const std::map<std::string, std::string>& window) const {
        int left = 0, top = 0;
        if (!window.count("origin") || std::sscanf(window.at("origin").c_str(), "%d,%d", &left, &top) != 2)
            return Picture{};
        return grab(x_, left, top, 640, 480);
    }

    // The exit code, or -1 when the program is still running after `seconds`. Wine ends a
    // program slowly on a loaded machine (once over 30 s after Escape with a full screen to
    // restore); a longer wait costs nothing when it exits at once.
    int waitExit(double seconds = 90) {
        const int code = waitChild(demo_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::duration<double>(seconds)));
        if (code != -1) demo_ = -1;
        return code;
    }

    std::string output() const { return readFile(log_); }

    // The program's messages, each line handed out once.
    OutputLines lines_{[this] { return output(); }};

    // Starts the program, answers the dialog with `dialogKeys`, lets the show run in its window
    // for `duration`, then ends it with Escape, which must give exit code 0.
    void showInAWindow(const std::string& dialogKeys, std::chrono::milliseconds duration) {
        start();
        ASSERT_FALSE(waitDialog().empty()) << output();
        keys(dialogKeys);
        ASSERT_EQ(waitWindow().count("client"), 1u) << output();
        std::this_thread::sleep_for(duration);
        keys("Escape");
        EXPECT_EQ(waitExit(), 0) << output();
    }

    // Sound goes to an ALSA device that writes every sample it is given to a file.
    std::string captureAudio() {
        home_ = scratch_.file("home");
        fs::create_directories(home_);
        const std::string samples = scratch_.file("played.raw");
        std::ofstream(home_ + "/.asoundrc") << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \""
                                            << samples << "\"\n  format \"raw\"\n}\n";
        return samples;
    }

    XServer x_;
    TempDir scratch_;
    std::string log_ = scratch_.file("vesperine.log");
    std::string home_;
    std::vector<std::string> extraEnvironment_;
    pid_t demo_ = -1;
    bool desktopChanged_ = false;
};

TEST(Win32Build, ProgramsArePEAndImportOnlyWindowsSystemLibraries) {
    const std::vector<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll",   "opengl32.dll",
                                              "glu32.dll",    "winmm.dll",  "msvcrt.dll",  "shlwapi.dll",
                                              "advapi32.dll", "shell32.dll", "ole32.dll"};
    struct Build {
        std::string folder, format;
    };
    for (const Build& build : {Build{win32Folder, "pei-i386"}, Build{win64Folder, "pei-x86-64"}}) {
        const std::string exe = build.folder + "/vesperine.exe";
        ASSERT_TRUE(fs::exists(exe)) << exe;
        const std::string dump = captureOutput({"objdump", "-p", exe}, {}, 30s);
        EXPECT_NE(dump.find("file format " + build.format), std::string::npos) << exe;
        EXPECT_NE(dump.find("Subsystem\t\t00000002"), std::string::npos) << exe << " is not a GUI program";
        std::vector<std::string> imports;
        for (const std::string& line : lines(dump)) {
            const size_t at = line.find("DLL Name: ");
            if (at == std::string::npos) continue;
            std::string name = line.substr(at + 10);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << exe << " imports " << name;
            imports.push_back(name);
        }
        // The window, the GL context and the sound are all in: a program whose shell was left
        // out by the linker would import little more than kernel32.
        for (const char* needed : {"user32.dll", "gdi32.dll", "opengl32.dll", "glu32.dll", "winmm.dll"})
            EXPECT_NE(std::find(imports.begin(), imports.end(), needed), imports.end()) << exe << " lacks " << needed;
    }
}

// The release file's own resources, read by the probe of whichever build this run exercises.
TEST_F(Win32Program, DialogIsBuiltFromTheReleaseProgramsOwnTemplate) {
    const std::string out = probe({"dialog", win32Folder + "/vesperine.exe"});
    const auto dialog = facts(out);
    ASSERT_EQ(dialog.count("caption"), 1u) << out;
    EXPECT_EQ(dialog.at("caption"), title);
    EXPECT_EQ(dialog.at("font"), "MS Sans Serif");
    EXPECT_EQ(dialog.at("style"), "popup=1 caption=1 sysmenu=0 modalframe=1") << "no system menu, so no close box";

    // Every control in tab order: id, class, text, place and size in dialog units, tab stop,
    // sunken edge. The picture keeps its place; its size is the bitmap's (256 x 256 at 24 bits).
    const std::vector<std::string> expected = {
        "id=1 class=Button text=\"&BeginDemo\" at=277,159 size=43x15 type=1 tabstop=1 clientedge=0",
        "id=1007 class=Button text=\"&AbortMission\" at=203,159 size=46x15 type=0 tabstop=1 clientedge=0",
        "id=-1 class=Button text=\"Resolution:\" at=202,43 size=121x74 type=7 tabstop=0 clientedge=0",
        "id=-1 class=Button text=\"\" at=202,11 size=121x22 type=7 tabstop=0 clientedge=0",
        "id=1010 class=Button text=\"&Windowed Mode\" at=207,19 size=72x10 type=3 tabstop=1 clientedge=0",
        "id=1011 class=Button text=\"&No Sound\" at=208,137 size=48x10 type=3 tabstop=1 clientedge=0",
        "id=-1 class=Button text=\"\" at=201,128 size=121x22 type=7 tabstop=0 clientedge=0",
        "id=-1 class=Static text=\"\" at=14,14",
        "id=1000 class=Button text=\"&640x480\" at=207,59 size=43x10 type=9 tabstop=0 clientedge=0",
        "id=1001 class=Button text=\"&800x600\" at=207,77 size=43x10 type=9 tabstop=0 clientedge=0",
        "id=1003 class=Button text=\"&1024x768\" at=208,95 size=47x10 type=9 tabstop=0 clientedge=0",
    };
    std::vector<std::string> controls;
    for (const std::string& line : lines(out))
        if (line.rfind("control ", 0) == 0) controls.push_back(line.substr(8));
    ASSERT_EQ(controls.size(), expected.size()) << out;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(controls[i].substr(0, expected[i].size()), expected[i]) << "control " << i;
    EXPECT_NE(controls[7].find("type=14"), std::string::npos) << controls[7];  // SS_BITMAP
    EXPECT_NE(controls[7].find("clientedge=1"), std::string::npos) << controls[7];
    EXPECT_NE(controls[7].find("bitmap103=256x256x24"), std::string::npos) << controls[7];
}

TEST_F(Win32Program, DialogStartsAt640x480WithBothBoxesClearAndAbortMissionStartsNothing) {
    start();
    const auto state = waitDialog();
    ASSERT_FALSE(state.empty()) << output();
    EXPECT_EQ(state, (std::map<std::string, std::string>{
                         {"1000", "1"}, {"1001", "0"}, {"1003", "0"}, {"1010", "0"}, {"1011", "0"}}));
    keys("Escape");  // does nothing
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(waitDialog().empty()) << "Escape must leave the dialog up";

    keys("alt+a");
    EXPECT_EQ(waitExit(), 0) << output();
    EXPECT_EQ(facts(probe({"window", title})).count("client"), 0u);
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
}

TEST_F(Win32Program, ClosingTheDialogExitsWithZero) {
    start();
    ASSERT_FALSE(waitDialog().empty()) << output();
    probe({"close", title});
    EXPECT_EQ(waitExit(), 0) << output();
    EXPECT_EQ(facts(probe({"window", title})).count("client"), 0u);
}

TEST_F(Win32Program, WindowedModeShowsTheShowInA640x480ClientAreaUntilEscape) {
    start();
    ASSERT_FALSE(waitDialog().empty()) << output();
    keys("alt+w Return");
    const auto window = waitWindow();
    ASSERT_EQ(window.count("client"), 1u) << output();
    EXPECT_EQ(window.at("client"), "640x480");
    EXPECT_EQ(window.at("style"), "popup=0 overlapped=1");
    EXPECT_EQ(facts(probe({"mode"})).at("mode"), "1024x768") << "a normal window leaves the display alone";

    std::this_thread::sleep_for(3s);
    const Picture picture = clientPicture(window);
    EXPECT_GT(picture.mean, 0.03) << "black";
    EXPECT_LT(picture.burnt, 0.5) << "burnt out";
    EXPECT_GT(picture.colours, 20) << "a flat picture";

    keys("Escape");
    EXPECT_EQ(waitExit(), 0) << output();
}

TEST_F(Win32Program, FullScreenChangesTheDisplayModeAndRestoresItAtTheEnd) {
    start();
    ASSERT_FALSE(waitDialog().empty()) << output();
    keys("Return");
    const auto window = waitWindow();
    ASSERT_EQ(window.count("client"), 1u) << output();
    EXPECT_EQ(window.at("client"), "640x480");
    EXPECT_EQ(window.at("style"), "popup=1 overlapped=0");
    const auto during = facts(probe({"mode"}));
    EXPECT_EQ(during.at("mode"), "640x480");
    EXPECT_EQ(during.at("screen"), "640x480");

    keys("Escape");
    EXPECT_EQ(waitExit(), 0) << output();
    EXPECT_EQ(facts(probe({"mode"})).at("mode"), "1024x768");
}

TEST_F(Win32Program, AModeTheDisplayCannotGiveShowsProgramWillNowClose) {
    // An 800x600 display cannot give 1024x768.
    x_.stop();
    ASSERT_TRUE(x_.start(800, 600, false)) << x_.error();
    setDesktop("800x600");
    start();
    ASSERT_FALSE(waitDialog().empty()) << output();
    keys("alt+1 Return");
    const std::string text = waitBox("ERROR");
    EXPECT_EQ(text, "Program Will Now Close.") << output();
    EXPECT_EQ(facts(probe({"window", title})).count("client"), 0u) << "no fallback to a window";
    keys("Return");
    EXPECT_EQ(waitExit(), 0) << output();
}

TEST_F(Win32Program, MissingTrackShowsFileNotFoundAndExitsWithOne) {
    // The release unpacked elsewhere, without its soundtrack.
    const std::string release = scratch_.file("release");
    fs::create_directories(release);
    fs::copy_file(program(), release + "/vesperine.exe");
    fs::copy(wineMode().folder() + "/data", release + "/data", fs::copy_options::recursive);
    fs::copy(wineMode().folder() + "/gfx", release + "/gfx", fs::copy_options::recursive);
    fs::remove(release + "/data/track.mp3");

    start(release + "/vesperine.exe");
    ASSERT_FALSE(waitDialog().empty()) << output();
    keys("alt+w Return");
    const std::string text = waitBox("Error");
    EXPECT_EQ(text.substr(0, text.find_last_not_of("\r\n") + 1), "File not found") << output();
    EXPECT_EQ(facts(probe({"window", title})).count("client"), 0u) << "no window before the music opened";
    keys("Return");
    EXPECT_EQ(waitExit(), 1) << output();
}

TEST_F(Win32Program, NoSoundOpensNoAudioDevice) {
    const std::string samples = captureAudio();
    ASSERT_NO_FATAL_FAILURE(showInAWindow("alt+n alt+w Return", 2s));
    EXPECT_TRUE(!fs::exists(samples) || fs::file_size(samples) == 0) << "samples reached the audio device";
}

TEST_F(Win32Program, TheSamplesThatReachTheAudioDeviceAreTheTrack) {
    const std::string samples = captureAudio();
    ASSERT_NO_FATAL_FAILURE(showInAWindow("alt+w Return", 4s));

    const std::string bytes = readFile(samples);
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    const std::vector<int16_t> track = decodeMp3(wineMode().folder() + "/data/track.mp3", 44100, 2);
    ASSERT_FALSE(track.empty());

    // Silence comes before the stream starts (the device plays it while the show loads) and
    // after it stops. In between, every frame that reached the device must be the track's next
    // frame, none lost, none repeated; two decoders may round a sample differently by a step or
    // two. The test's device is not paced in real time and can outrun the refill; the silence
    // the device then inserts on its own is skipped and counted, never taken for track frames.
    while (!played.empty() && played.back() == 0) played.pop_back();
    size_t p = 0, t = 0;
    while (p < played.size() && played[p] == 0) ++p;
    while (t < track.size() && track[t] == 0) ++t;
    p &= ~size_t(1);
    t &= ~size_t(1);
    ASSERT_LT(p, played.size()) << "only silence reached the audio device";
    auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
    auto silentRun = [&](size_t at) {
        size_t end = at;
        while (end < played.size() && played[end] == 0) ++end;
        return (end - at) / 2;
    };
    double pt = 0, pp = 0, tt = 0;
    size_t matched = 0, insertedSilence = 0;
    while (p + 1 < played.size() && t + 1 < track.size()) {
        if (near(played[p], track[t]) && near(played[p + 1], track[t + 1])) {
            for (int c = 0; c < 2; ++c) {
                const double a = played[p + c], b = track[t + c];
                pt += a * b;
                pp += a * a;
                tt += b * b;
            }
            p += 2;
            t += 2;
            ++matched;
            continue;
        }
        const size_t run = silentRun(p);
        ASSERT_GE(run, 32u) << "the played samples leave the track at track frame " << t / 2 << " (played frame "
                            << p / 2 << "): " << played[p] << " for " << track[t];
        p += run * 2;
        ++insertedSilence;
    }
    RecordProperty("device_underruns", static_cast<int>(insertedSilence));
    EXPECT_GT(matched, size_t(44100) * 2) << "less than two seconds of the track were played";
    EXPECT_GT(pt / std::sqrt(pp * tt), 0.999);
}

// The Windows program paces the show by its own clock: 60 steps for every second of wall
// clock, at most one frame per step, whatever the display and Wine's swap do; with --free-run
// it draws every step it runs, as fast as it can.
TEST_F(Win32Program, TheShowRunsSixtyStepsASecondAndTheUnpacedLoopOneAFrame) {
    extraEnvironment_ = {"VESPERINE_FRAME_RATE=1"};
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "unpaced" : "paced");
        log_ = scratch_.file(free ? "free-run.log" : "paced.log");
        start("", free ? std::vector<std::string>{"--free-run"} : std::vector<std::string>{});
        ASSERT_FALSE(waitDialog().empty()) << output();
        keys("alt+w alt+n Return");
        ASSERT_EQ(waitWindow().count("client"), 1u) << output();
        std::this_thread::sleep_for(5s);
        keys("Escape");
        ASSERT_EQ(waitExit(), 0) << output();
        const LoopReport r = parseLoopReport(output());
        ASSERT_GE(r.frames, 1) << "no loop report in:\n" << output();
        expectPacing(r, free);
    }
}

// With --controls the Windows program's keys pause, seek, step and loop through the real
// window procedure, and each move names the step it lands on.
TEST_F(Win32Program, WithControlsTheKeysMoveTheShow) {
    start("", {"--controls"});
    ASSERT_FALSE(waitDialog().empty()) << output();
    keys("alt+w alt+n Return");
    ASSERT_EQ(waitWindow().count("client"), 1u) << output();
    checkPlayerKeyMoves([&](const std::string& k) { keys(k); }, lines_, 60, [&] { return output(); });
    keys("Escape");
    EXPECT_EQ(waitExit(), 0) << output();
}

class Win64Program : public Win32Program {
protected:
    std::string program() const override { return win64Folder + "/vesperine.exe"; }
};

TEST_F(Win64Program, StartsShowsAFrameAndQuitsWithEscape) {
    start();
    ASSERT_FALSE(waitDialog().empty()) << output();
    keys("alt+w Return");
    const auto window = waitWindow();
    ASSERT_EQ(window.count("client"), 1u) << output();
    EXPECT_EQ(window.at("client"), "640x480");
    std::this_thread::sleep_for(3s);
    EXPECT_GT(clientPicture(window).mean, 0.03) << "black";
    keys("Escape");
    EXPECT_EQ(waitExit(), 0) << output();
}

}  // namespace
