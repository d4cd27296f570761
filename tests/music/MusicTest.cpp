// The music logic: its error texts, the error box, and the calls it makes into the sound layer
// (watched through a stand-in layer that records every call).
#include "base/Globals.h"
#include "app/Shell.h"
#include "app/headless/Headless.h"
#include "music/Music.h"
#include "music/SoundLayer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// --- A stand-in sound layer ---------------------------------------------------------------

struct FakeLayer {
    // The tests compare this whole string with the expected trace, so one extra, missing or
    // reordered call fails them; record ends each entry with a semicolon.
    std::string calls;      // every call with its arguments, in order
    bool initSucceeds = true;
    bool openSucceeds = true;
    // The channel the fake's Play hands back. The seek cases expect IsPlaying(3) and
    // SetPaused(3,1), so the music logic goes on using the channel Play returned. A value of -1
    // makes Play fail.
    int playResult = 3;
    // When false, the seek cases expect the music logic to call Play again on the same channel.
    bool playing = true;
    bool pauseSucceeds = true;
    bool seekSucceeds = true;
    // What GetError answers. With 0 the cases expect the music logic to report a code of its own
    // instead: SOUND_ERR_FILE_BAD for a failed seek, SOUND_ERR_PLAY for a failed play or pause.
    int error = 0;
};

// The lambdas in fakeCalls capture nothing, so they reach the test's settings through this global.
// SetUp replaces it with a fresh FakeLayer before each test.
FakeLayer fake;
int fakeStreamStorage;
// Only the address of an int, never read through. It is a handle the fake can recognise: any other
// pointer passed back is recorded as "?".
FSOUND_STREAM* const fakeStream = reinterpret_cast<FSOUND_STREAM*>(&fakeStreamStorage);

void record(const std::string& call) {
    fake.calls += call;
    fake.calls += ';';
}

// Aggregate initialisation binds these lambdas to the members of SoundLayerCalls by position, so
// their order has to follow that struct's member order.
const SoundLayerCalls fakeCalls = {
    [] { record("GetOutput"); return 1; },
    [](int type) -> signed char { record("SetOutput(" + std::to_string(type) + ")"); return true; },
    [](int rate, int channels, unsigned flags) -> signed char {
        // openCalls expects Init(44100,16,0), so a change to the rate, the channel count or the
        // flags breaks the open tests.
        record("Init(" + std::to_string(rate) + "," + std::to_string(channels) + "," +
               std::to_string(flags) + ")");
        return fake.initSucceeds;
    },
    [] {
        record("Close");
        // The process may end right after this; leave the trace where a death test sees it.
        std::fprintf(stderr, "calls: %s\n", fake.calls.c_str());
    },
    [] { record("GetError"); return fake.error; },
    [](const char* path, unsigned mode) {
        // The path is recorded as given, so the expected trace shows the backslash path the music
        // logic passes.
        record(std::string("OpenMpeg(") + path + "," + std::to_string(mode) + ")");
        return fake.openSucceeds ? fakeStream : nullptr;
    },
    [](int channel, FSOUND_STREAM* stream) {
        // ",?" marks a call with a handle other than the one OpenMpeg returned.
        record("Play(" + std::to_string(channel) + (stream == fakeStream ? ",stream)" : ",?)"));
        return fake.playResult;
    },
    [](FSOUND_STREAM* stream) -> signed char {
        record(stream == fakeStream ? "StreamClose(stream)" : "StreamClose(?)");
        return true;
    },
    [](int environment, float volume, float decay, float damping) -> signed char {
        char text[96];
        // %.9g prints enough digits to tell floats apart. For example, 0.3f shows as 0.300000012,
        // which proves the caller passed a single-precision value.
        std::snprintf(text, sizeof text, "EAX(%d,%.9g,%.9g,%.9g)", environment, volume, decay, damping);
        record(text);
        return false;  // ignored by the caller
    },
    [](int channel) -> signed char {
        record("IsPlaying(" + std::to_string(channel) + ")");
        return fake.playing;
    },
    [] {
        record("GetOutputRate");
        // At 44100 Hz, step 1 of 60 a second is 44100 / 60 = 735 frames, which is the
        // SetPCMPosition(stream,735) the seek cases expect.
        return 44100;
    },
    [](int channel, signed char paused) -> signed char {
        record("SetPaused(" + std::to_string(channel) + "," + std::to_string(paused) + ")");
        return fake.pauseSucceeds;
    },
    [](FSOUND_STREAM* stream, int64_t frame) -> signed char {
        record(std::string("SetPCMPosition(") + (stream == fakeStream ? "stream," : "?,") + std::to_string(frame) + ")");
        return fake.seekSucceeds;
    },
};

class MusicLogic : public ::testing::Test {
protected:
    void SetUp() override {
        // With the threadsafe style, each death test's child process runs the test binary again
        // from the start, so it passes through this SetUp and has the fake installed.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        fake = FakeLayer();
        // TearDown puts fsoundCalls back so that tests run later in the same process use the real
        // layer.
        soundLayer = fakeCalls;
        resetShellGlobals();
        // openMusic sets musicStream and several tests check it, so each test starts with it
        // cleared.
        musicStream = nullptr;
    }
    void TearDown() override {
        soundLayer = fsoundCalls;
        resetShellGlobals();
        musicStream = nullptr;
    }
};

// The trace openMusic is expected to make. Both the success test and the failed-Init test use it,
// which shows that the stream is opened whatever Init returns.
const char* const openCalls = "GetOutput;SetOutput(1);Init(44100,16,0);OpenMpeg(data\\track.mp3,4176);";

TEST_F(MusicLogic, OpenPlayStopMakeTheCallsInOrder) {
    openMusic();
    EXPECT_EQ(fake.calls, openCalls);
    EXPECT_EQ(musicStream, fakeStream);
    // noSound stays off when Init succeeds.
    EXPECT_FALSE(launchSettings.noSound);

    fake.calls.clear();
    // Play is asked for channel -1, and the channel it gets back is the one used by later calls
    // (see the seek cases).
    playMusic();
    // The environment call gets the single-precision values exactly.
    EXPECT_EQ(fake.calls, "Play(-1,stream);EAX(7,0.5,10,0.300000012);");

    // (The player's seeks land on their step's sample: SoundLayerTest and ShowSeekTest hear it.)
    fake.calls.clear();
    // The stream is closed before the layer itself.
    stopMusic();
    EXPECT_EQ(fake.calls, "StreamClose(stream);Close;");
}

TEST_F(MusicLogic, FailedInitStillOpensTheStreamThenRunsSilent) {
    fake.initSucceeds = false;
    openMusic();
    EXPECT_EQ(fake.calls, openCalls);
    // A failed Init turns noSound on. From then on, play and stop leave the layer alone, Close
    // included, so the trace below stays empty.
    EXPECT_TRUE(launchSettings.noSound);
    EXPECT_EQ(musicStream, fakeStream);

    fake.calls.clear();
    playMusic();
    stopMusic();
    EXPECT_EQ(fake.calls, "");
}

// noSound is set before open, so no call reaches the layer at all and musicStream stays null.
TEST_F(MusicLogic, NoSoundMakesNoCallAtAll) {
    launchSettings.noSound = true;
    openMusic();
    playMusic();
    EXPECT_EQ(seekMusic(100), 0) << "nothing asked of the sound is no failure";
    EXPECT_EQ(pauseMusic(true), 0);
    stopMusic();
    EXPECT_EQ(fake.calls, "");
    EXPECT_EQ(musicStream, nullptr);
}

// The player's moves say whether the sound followed: 0, or the code of the call that failed
// (a failure the layer gave no code for still counts as one). A soundtrack that had played to
// its end is played again from the new place.
TEST_F(MusicLogic, SeekAndPauseReturnTheCodeOfTheCallThatFailed) {
    // Each row sets the fake's answers, then gives what seekMusic(1) and pauseMusic(true) should
    // return and the trace both calls should leave.
    const struct {
        const char* name;
        bool seekSucceeds, playing;
        int playResult;
        bool pauseSucceeds;
        int error;
        int seekResult, pauseResult;
        const char* calls;
    } cases[] = {
        {"all follow", true, true, 3, true, 0, 0, 0, "GetOutputRate;SetPCMPosition(stream,735);IsPlaying(3);SetPaused(3,1);"},
        {"played to its end, played again", true, false, 3, true, 0, 0, 0,
         "GetOutputRate;SetPCMPosition(stream,735);IsPlaying(3);Play(3,stream);SetPaused(3,1);"},
        {"the seek fails", false, true, 3, true, SOUND_ERR_FILE_BAD, SOUND_ERR_FILE_BAD, 0,
         "GetOutputRate;SetPCMPosition(stream,735);GetError;SetPaused(3,1);"},
        {"the play again fails", true, false, -1, true, SOUND_ERR_CHANNEL_ALLOC, SOUND_ERR_CHANNEL_ALLOC, 0,
         "GetOutputRate;SetPCMPosition(stream,735);IsPlaying(3);Play(3,stream);GetError;SetPaused(3,1);"},
        {"the pause fails", true, true, 3, false, SOUND_ERR_INVALID_PARAM, 0, SOUND_ERR_INVALID_PARAM,
         "GetOutputRate;SetPCMPosition(stream,735);IsPlaying(3);SetPaused(3,1);GetError;"},
        {"failures without a code", false, true, 3, false, 0, SOUND_ERR_FILE_BAD, SOUND_ERR_PLAY,
         "GetOutputRate;SetPCMPosition(stream,735);GetError;SetPaused(3,1);GetError;"},
        {"a play again that fails without a code", true, false, -1, true, 0, SOUND_ERR_PLAY, 0,
         "GetOutputRate;SetPCMPosition(stream,735);IsPlaying(3);Play(3,stream);GetError;SetPaused(3,1);"},
    };
    // Opening and playing once gives the music logic the fake stream and channel 3, which every
    // case below then seeks and pauses on.
    openMusic();
    playMusic();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        fake.seekSucceeds = c.seekSucceeds;
        fake.playing = c.playing;
        fake.playResult = c.playResult;
        fake.pauseSucceeds = c.pauseSucceeds;
        fake.error = c.error;
        // Step 1 becomes frame 735 (44100 / 60). The trace shows SetPaused running even after a
        // failed seek, so the pause result does not depend on the seek.
        EXPECT_EQ(seekMusic(1), c.seekResult);
        EXPECT_EQ(pauseMusic(true), c.pauseResult);
        EXPECT_EQ(fake.calls, c.calls);
    }
}

TEST_F(MusicLogic, StreamThatCannotOpenShowsTheErrorAndExitsWithOne) {
    fake.openSucceeds = false;
    fake.error = 9;
    // Code 9 is "File not found" in the error table. The trace ends with GetError then Close, so
    // the layer is closed before the exit with code 1. (.|\n)* matches whatever lies between.
    EXPECT_EXIT(openMusic(), ::testing::ExitedWithCode(1),
                "Error: File not found\n(.|\n)*calls: GetOutput;SetOutput\\(1\\);Init\\(44100,16,0\\);"
                "OpenMpeg\\(data\\\\track\\.mp3,4176\\);GetError;Close;\n");
}

TEST_F(MusicLogic, PlayThatFailsShowsTheErrorAndExitsWithOneWithoutClosingTheStream) {
    openMusic();
    fake.calls.clear();
    // Play fails with -1 and code 5 ("Playing the sound failed."). The expected trace has no
    // StreamClose.
    fake.playResult = -1;
    fake.error = 5;
    EXPECT_EXIT(playMusic(), ::testing::ExitedWithCode(1),
                "Error: Playing the sound failed\\.\n(.|\n)*calls: Play\\(-1,stream\\);GetError;Close;\n");
}

// --- Error texts ---------------------------------------------------------------------------

TEST(FmodErrorText, EveryCodeOfTheTable) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {2, "This command failed because FSOUND_Init was not called"},
        {3, "Error initializing output device."},
        {4, "The output device is already in use and cannot be reused."},
        {5, "Playing the sound failed."},
        {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
        {7, "Error setting cooperative level for hardware."},
        {8, "Error creating hardware sound buffer."},
        {9, "File not found"},
        {10, "Unknown file format"},
        {11, "Error loading file"},
        {12, "Not enough memory "},
        {13, "The version number of this file format is not supported"},
        {14, "Incorrect mixer selected"},
        {15, "An invalid parameter was passed to this function"},
        {16, "Tried to use A3D and not an A3D hardware card, or dll didnt exist, try another output type."},
        {17, "Tried to use an EAX command on a non EAX enabled channel or output."},
        {18, "Failed to allocate a new channel"},
        // Outside the table, negative codes included (compared unsigned).
        {19, "Unknown error"},
        {1000, "Unknown error"},
        {INT_MAX, "Unknown error"},
        {-1, "Unknown error"},
        {INT_MIN, "Unknown error"},
    };
    // STREQ compares the text, not the pointer.
    for (const auto& c : cases) EXPECT_STREQ(fmodErrorText(c.code), c.text) << "code " << c.code;
}

// --- Error box -----------------------------------------------------------------------------

TEST(ErrorBox, ShowsTheMessageAndALineBreakCutToItsBuffer) {
    // 198 characters, a line break and the terminating zero make exactly 200 bytes, the longest
    // message shown whole.
    const std::string fits(198, 'a');
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"File not found", "File not found\n"},
        {"", "\n"},
        {fits, fits + "\n"},
        {fits + "bcd", fits + "\n"},  // cut, never written past the 200-byte buffer
        {std::string(5000, 'x'), std::string(198, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        // Clears the recorded boxes so that each case expects exactly one.
        headless::reset();
        showErrorBox(c.message.c_str());
        ASSERT_EQ(headless::messageBoxes().size(), 1u);
        const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.flags, platform::MB_OK);
    }
}

TEST(ErrorBox, IsOwnedByTheDemoWindowOnceItExists) {
    // Its address serves only as a non-null handle that the test compares.
    int window = 0;
    const struct {
        platform::Handle window;
    } cases[] = {{nullptr}, {&window}};
    for (const auto& c : cases) {
        headless::reset();
        windowHandle = c.window;
        showErrorBox("Error loading file");
        ASSERT_EQ(headless::messageBoxes().size(), 1u);
        EXPECT_EQ(headless::messageBoxes()[0].owner, c.window);
    }
    // Puts the global back to null for the tests that follow.
    windowHandle = nullptr;
}

}  // namespace
