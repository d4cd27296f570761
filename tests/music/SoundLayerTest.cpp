// The sound layer over the headless audio output, driven by the test: what it plays, how it
// fails, and that closing stops and frees at once. Also the music logic on the real layer.
#include "base/Globals.h"
#include "app/headless/HeadlessAudio.h"
#include "music/Music.h"
#include "music/SoundLayer.h"
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int rate = 44100;

class SoundLayer : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Clears the headless device's settings (pace, recording, forced open failure) left by the
        // previous test.
        headlessAudio::reset();
        resetShellGlobals();
        // Each test starts on the platform output, since a test may switch to the no-sound output.
        FSOUND_SetOutput(FSOUND_OUTPUT_PLATFORM);
    }
    void TearDown() override {
        // Closing in TearDown releases the device even when an ASSERT ended the test early.
        FSOUND_Close();
        headlessAudio::reset();
        resetShellGlobals();
        musicStream = nullptr;
    }

    // Pulls `frames` stereo frames from the headless device.
    static std::vector<int16_t> pull(int frames) {
        // Filled with 1234 so that samples a pull leaves unwritten are not mistaken for silence.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 1234);
        // One frame is two samples, left then right, and the device has to fill every frame asked
        // for.
        EXPECT_EQ(headlessAudio::pull(out.data(), frames), frames);
        return out;
    }

    // Pulls until the stream on `channel` ends (in uneven pieces, as a real device asks), and
    // returns everything pulled up to and including the block it ended in.
    static std::vector<int16_t> pullToTheEnd(int channel) {
        std::vector<int16_t> all;
        for (int piece = 0; FSOUND_IsPlaying(channel) && piece < 100000; ++piece) {
            // Pieces 0, 3, 6 and so on ask for 1500 frames, the others for 441. The cap of 100000
            // pieces stops the loop if the stream never ends.
            const std::vector<int16_t> block = pull(piece % 3 == 0 ? 1500 : 441);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }

    TempDir dir;
};

bool silent(const std::vector<int16_t>& samples, size_t from = 0) {
    for (size_t i = from; i < samples.size(); ++i)
        if (samples[i] != 0) return false;
    return true;
}

TEST_F(SoundLayer, PlaysTheStreamOnceExactlyAsDecoded) {
    // The file sits under data/ because it is opened below as data\track.mp3 relative to the
    // working directory.
    const std::string path = dir.file("data/track.mp3");
    ASSERT_TRUE(writeTestMp3(path, rate, 2, 1.5));
    const std::vector<int16_t> expected = decodeMp3(path, rate, 2);
    // More than one second of stereo samples.
    ASSERT_GT(expected.size(), static_cast<size_t>(rate) * 2);

    ASSERT_TRUE(FSOUND_Init(rate, 16, 0));
    EXPECT_TRUE(headlessAudio::isStarted());
    EXPECT_EQ(headlessAudio::sampleRate(), rate);
    EXPECT_EQ(headlessAudio::channels(), 2);
    // Pulled after Init but before any stream is open.
    EXPECT_TRUE(silent(pull(300)));  // nothing plays yet

    ScopedWorkingDirectory cwd(dir.path());
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg("data\\track.mp3", musicStreamMode);
    ASSERT_NE(stream, nullptr) << FSOUND_GetError();
    const int channel = FSOUND_Stream_Play(-1, stream);
    // The first free channel is 0.
    ASSERT_EQ(channel, 0);
    EXPECT_EQ(FSOUND_Stream_Play(-1, stream), channel);  // already playing: keeps its channel

    const std::vector<int16_t> played = pullToTheEnd(channel);
    // The first expected.size() samples have to match exactly; the block the stream ended in may
    // run past the end with silence.
    ASSERT_GE(played.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()))
        << "the output differs from the decoded file (shifted, with gaps or repeats)";
    EXPECT_TRUE(silent(played, expected.size())) << "the end of the stream is followed by silence";
    // A stream plays once: later pulls stay silent.
    EXPECT_TRUE(silent(pull(5000))) << "played once: nothing comes after the end";
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

TEST_F(SoundLayer, RealTimeOutputPlaysTheStreamOnItsOwnThread) {
    const std::string path = dir.file("track.mp3");
    ASSERT_TRUE(writeTestMp3(path, rate, 2, 0.4));
    const std::vector<int16_t> expected = decodeMp3(path, rate, 2);
    // At real-time pace the device pulls on a thread of its own instead of from the test;
    // recording keeps what it pulled.
    headlessAudio::setPace(headlessAudio::Pace::RealTime);
    headlessAudio::setRecording(true);
    ASSERT_TRUE(FSOUND_Init(rate, 16, 0));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    ASSERT_NE(stream, nullptr);
    const int channel = FSOUND_Stream_Play(-1, stream);
    // 500 waits of 10 ms make the five seconds of the message below.
    for (int i = 0; i < 500 && FSOUND_IsPlaying(channel); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(FSOUND_IsPlaying(channel)) << "the stream did not end within five seconds";
    FSOUND_Close();
    const std::vector<int16_t> recorded = headlessAudio::takeRecording();

    // Silence up to the first pull after play, then the whole stream.
    size_t start = 0;
    while (start < recorded.size() && recorded[start] == 0) ++start;
    size_t first = 0;
    while (first < expected.size() && expected[first] == 0) ++first;
    // Rounds both starting points down to a frame boundary.
    start -= start % 2;
    first -= first % 2;
    ASSERT_GE(recorded.size() - start, expected.size() - first);
    EXPECT_TRUE(std::equal(expected.begin() + static_cast<long>(first), expected.end(),
                           recorded.begin() + static_cast<long>(start)));
}

TEST_F(SoundLayer, MonoStreamAtAnotherRatePlaysOnBothSidesAtTheMixRate) {
    const std::string path = dir.file("mono.mp3");
    ASSERT_TRUE(writeTestMp3(path, 22050, 1, 1.0, 64));
    // The mixer runs at 44100 Hz with 4 channels, while the file is mono at 22050 Hz.
    ASSERT_TRUE(FSOUND_Init(rate, 4, 0));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), FSOUND_16BITS);
    ASSERT_NE(stream, nullptr) << FSOUND_GetError();
    const std::vector<int16_t> played = pullToTheEnd(FSOUND_Stream_Play(-1, stream));

    // Decoding the mono file at the mix rate gives the reference. Each of its samples must appear
    // on both the left and the right.
    const std::vector<int16_t> expected = decodeMp3(path, rate, 1);
    // One second at 44100 Hz, within 10 %.
    ASSERT_NEAR(static_cast<double>(expected.size()), rate * 1.0, rate * 0.1);
    ASSERT_GE(played.size(), expected.size() * 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(played[2 * i], expected[i]) << "frame " << i;
        ASSERT_EQ(played[2 * i + 1], expected[i]) << "frame " << i;
    }
}

TEST_F(SoundLayer, ClosingStopsAtOnceAndFreesTheStream) {
    const std::string path = dir.file("track.mp3");
    ASSERT_TRUE(writeTestMp3(path, rate, 2, 1.0));
    ASSERT_TRUE(FSOUND_Init(rate, 16, 0));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    ASSERT_NE(stream, nullptr);
    const int channel = FSOUND_Stream_Play(-1, stream);
    // 8000 frames into the stream, so it is closed while it is sounding.
    EXPECT_FALSE(silent(pull(8000)));

    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    EXPECT_FALSE(FSOUND_IsPlaying(channel));
    EXPECT_TRUE(silent(pull(1024))) << "the very next pull is silent";
    // The handle is now invalid, and closing it again fails with SOUND_ERR_INVALID_PARAM.
    EXPECT_FALSE(FSOUND_Stream_Close(stream)) << "a closed handle is no longer open";
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INVALID_PARAM);

    // Closing the layer frees the streams still open and releases the device.
    FSOUND_STREAM* other = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    ASSERT_NE(other, nullptr);
    FSOUND_Stream_Play(-1, other);
    // Close is called with `other` still playing. Afterwards the device is released and the handle
    // no longer counts as open.
    FSOUND_Close();
    EXPECT_FALSE(headlessAudio::isOpen());
    EXPECT_FALSE(FSOUND_Stream_Close(other));
}

TEST_F(SoundLayer, OpenFailuresComeBackAsCodes) {
    ScopedWorkingDirectory cwd(dir.path());
    // A text file, an empty file and 20000 zero bytes each have to fail as an unknown format.
    dir.write("data/notes.mp3", "These are some notes, not a sound file at all.\n");
    dir.write("data/empty.mp3", "");
    dir.write("data/zeros.mp3", std::string(20000, '\0'));
    dir.file("data/folder.mp3/inside");  // a folder where the file should be
    const struct {
        const char* path;
        unsigned int mode;
        int error;
    } cases[] = {
        {"data\\track.mp3", musicStreamMode, SOUND_ERR_FILE_NOTFOUND},
        {"nothing\\track.mp3", musicStreamMode, SOUND_ERR_FILE_NOTFOUND},
        {"data\\notes.mp3", musicStreamMode, SOUND_ERR_FILE_FORMAT},
        {"data\\empty.mp3", musicStreamMode, SOUND_ERR_FILE_FORMAT},
        {"data\\zeros.mp3", musicStreamMode, SOUND_ERR_FILE_FORMAT},
        {"data\\folder.mp3", musicStreamMode, SOUND_ERR_FILE_BAD},
        {nullptr, musicStreamMode, SOUND_ERR_INVALID_PARAM},
        {"data\\notes.mp3", 0x2, SOUND_ERR_INVALID_PARAM},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FSOUND_Stream_OpenMpeg(c.path, c.mode), nullptr) << (c.path ? c.path : "null");
        EXPECT_EQ(FSOUND_GetError(), c.error) << (c.path ? c.path : "null");
    }
}

TEST_F(SoundLayer, CallsOutOfOrderFailWithTheirCodes) {
    const std::string path = dir.file("track.mp3");
    ASSERT_TRUE(writeTestMp3(path, rate, 2, 0.3));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    // Opening a stream does not need Init, but playing it or setting the environment does.
    ASSERT_NE(stream, nullptr) << "a stream opens before the output is initialised";
    EXPECT_EQ(FSOUND_Stream_Play(-1, stream), -1);
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_UNINITIALIZED);
    EXPECT_FALSE(FSOUND_EAX_SetEnvironment(7, 0.5f, 10.0f, 0.3f));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_UNINITIALIZED);
    // Zero channels is an invalid parameter, and the layer stays uninitialised for the Init below.
    EXPECT_FALSE(FSOUND_Init(rate, 0, 0));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INVALID_PARAM);

    // A single channel, so the second stream below finds none free, and channel 5 is out of range.
    ASSERT_TRUE(FSOUND_Init(rate, 1, 0));
    // A second Init, or a change of output, while initialised fails with SOUND_ERR_BUSY.
    EXPECT_FALSE(FSOUND_Init(rate, 1, 0));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_BUSY);
    EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_BUSY);
    EXPECT_TRUE(FSOUND_EAX_SetEnvironment(7, 0.5f, 10.0f, 0.3f));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_NONE);

    EXPECT_EQ(FSOUND_Stream_Play(-1, stream), 0);
    FSOUND_STREAM* second = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    EXPECT_EQ(FSOUND_Stream_Play(-1, second), -1) << "the only channel is busy";
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(FSOUND_Stream_Play(5, second), -1);
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INVALID_PARAM);
    // The address of an int is not a stream the layer opened.
    int notAStream = 0;
    EXPECT_EQ(FSOUND_Stream_Play(-1, reinterpret_cast<FSOUND_STREAM*>(&notAStream)), -1);
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INVALID_PARAM);
}

TEST_F(SoundLayer, DeviceThatCannotOpenFailsInitWithCodeThree) {
    // The headless device refuses to open, as a missing sound card would.
    headlessAudio::setOpenFails(true);
    EXPECT_FALSE(FSOUND_Init(rate, 16, 0));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INIT);
    EXPECT_STREQ(fmodErrorText(FSOUND_GetError()), "Error initializing output device.");

    // The no-sound output needs no device.
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_NOSOUND);
    EXPECT_TRUE(FSOUND_Init(rate, 16, 0));
    EXPECT_FALSE(headlessAudio::isOpen());
}

// Wherever a stream is moved, what follows is the decoded sound from that sample on; paused, it
// adds silence and goes on from the same sample.
TEST_F(SoundLayer, SeekAndPauseKeepTheSoundToTheSample) {
    const std::string path = dir.file("data/track.mp3");
    ASSERT_TRUE(writeTestMp3(path, rate, 2, 2.0));
    const std::vector<int16_t> expected = decodeMp3(path, rate, 2);
    // The length in frames, two samples each.
    const int64_t length = static_cast<int64_t>(expected.size() / 2);
    const auto decodedFrom = [&](int64_t frame, int frames) {
        return std::vector<int16_t>(expected.begin() + frame * 2, expected.begin() + (frame + frames) * 2);
    };

    ASSERT_TRUE(FSOUND_Init(rate, 16, 0));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    ASSERT_NE(stream, nullptr);
    const int channel = FSOUND_Stream_Play(-1, stream);
    // Pulls first so that every move below happens while the stream is playing.
    pull(1000);
    // Forward and back, on and off the MP3's frames of 1152 samples, to the first and the last.
    for (const int64_t frame : {int64_t{50000}, int64_t{7}, int64_t{1152 * 20}, int64_t{0}, length - 500, int64_t{735 * 61}}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(FSOUND_Stream_SetPCMPosition(stream, frame)) << FSOUND_GetError();
        EXPECT_EQ(FSOUND_Stream_GetPCMPosition(stream), frame);
        // Capped at 3000 frames so that the slice never runs past the end of the decoded track.
        const int frames = static_cast<int>(std::min<int64_t>(3000, length - frame));
        EXPECT_EQ(pull(frames), decodedFrom(frame, frames));
    }

    ASSERT_TRUE(FSOUND_SetPaused(channel, true));
    // While paused, the channel still counts as playing.
    EXPECT_TRUE(silent(pull(4000)));
    EXPECT_TRUE(FSOUND_IsPlaying(channel));
    ASSERT_TRUE(FSOUND_SetPaused(channel, false));
    // The last seek was to 44835 and 3000 frames were pulled after it, so play resumes at 47835.
    EXPECT_EQ(pull(2000), decodedFrom(735 * 61 + 3000, 2000));

    // A negative frame is refused and changes nothing; past the end, the sound is over.
    EXPECT_FALSE(FSOUND_Stream_SetPCMPosition(stream, -1));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INVALID_PARAM);
    // 2000 more frames were pulled since the resume, so the position is 44835 + 5000.
    EXPECT_EQ(pull(100), decodedFrom(735 * 61 + 5000, 100));
    // A frame past the end is accepted. The stream then has nothing left and stops playing.
    ASSERT_TRUE(FSOUND_Stream_SetPCMPosition(stream, length + 10000));
    EXPECT_TRUE(silent(pull(3000)));
    EXPECT_FALSE(FSOUND_IsPlaying(channel));

    // Played to its end, then moved: the next play starts there, not from the beginning.
    ASSERT_TRUE(FSOUND_Stream_SetPCMPosition(stream, 30000));
    // Playing again on the same channel starts from the frame just set.
    EXPECT_EQ(FSOUND_Stream_Play(channel, stream), channel);
    EXPECT_EQ(pull(1000), decodedFrom(30000, 1000));
}

// --- The music logic on the real layer ------------------------------------------------------

// The player's soundtrack: step n of 60 a second is sample n x 735 at 44100 Hz, paused and
// resumed where it is, and played again after its end.
TEST_F(SoundLayer, SoundtrackSeeksToTheSampleOfAStep) {
    const std::string path = dir.file("data/track.mp3");
    ASSERT_TRUE(writeTestMp3(path, rate, 2, 2.0));
    const std::vector<int16_t> expected = decodeMp3(path, rate, 2);
    ScopedWorkingDirectory cwd(dir.path());
    // Opens data\track.mp3 relative to the working directory set just above.
    openMusic();
    playMusic();
    pull(5000);
    // Step 61 × 735 = frame 44835, which is sample index 89670 in the stereo vector.
    EXPECT_EQ(seekMusic(61), 0);
    EXPECT_EQ(pull(500), std::vector<int16_t>(expected.begin() + 61 * 735 * 2, expected.begin() + (61 * 735 + 500) * 2));
    pauseMusic(true);
    EXPECT_TRUE(silent(pull(3000)));
    pauseMusic(false);
    // The 3000 silent frames pulled while paused do not move the position, so the next 500 follow
    // on from 44835 + 500.
    EXPECT_EQ(pull(500), std::vector<int16_t>(expected.begin() + (61 * 735 + 500) * 2, expected.begin() + (61 * 735 + 1000) * 2));
    pullToTheEnd(musicChannel);
    // After the end, step 10 gives frame 7350, and the soundtrack is played again from there.
    EXPECT_EQ(seekMusic(10), 0) << "played again from there";
    EXPECT_EQ(pull(500), std::vector<int16_t>(expected.begin() + 7350 * 2, expected.begin() + (7350 + 500) * 2));
    // A minute in: past this soundtrack's end, nothing to hear, and no failure.
    EXPECT_EQ(seekMusic(60 * 60), 0);
    EXPECT_TRUE(silent(pull(2000)));
    stopMusic();
}

TEST_F(SoundLayer, SoundtrackPlaysFromTheDataFolderUntilStopped) {
    // The file is written in upper case, but the music logic looks for data\track.mp3.
    ASSERT_TRUE(writeTestMp3(dir.file("data/TRACK.MP3"), rate, 2, 1.0));  // found ignoring case
    ScopedWorkingDirectory cwd(dir.path());
    openMusic();
    ASSERT_NE(musicStream, nullptr);
    EXPECT_FALSE(launchSettings.noSound);
    EXPECT_TRUE(silent(pull(2000))) << "opened, not yet playing";
    playMusic();
    EXPECT_FALSE(silent(pull(8000)));
    stopMusic();
    // stopMusic closes the stream and the device and clears musicStream.
    EXPECT_FALSE(headlessAudio::isOpen());
    EXPECT_EQ(musicStream, nullptr);
}

TEST_F(SoundLayer, SoundtrackWithoutADeviceRunsSilent) {
    ASSERT_TRUE(writeTestMp3(dir.file("data/track.mp3"), rate, 2, 0.5));
    ScopedWorkingDirectory cwd(dir.path());
    // The device fails to open, so Init fails and noSound turns on, yet the stream is still
    // opened.
    headlessAudio::setOpenFails(true);
    openMusic();
    EXPECT_TRUE(launchSettings.noSound);
    EXPECT_NE(musicStream, nullptr);
    playMusic();
    stopMusic();
    EXPECT_FALSE(headlessAudio::isOpen());
}

TEST_F(SoundLayer, MissingOrBrokenSoundtrackEndsTheProcessWithItsText) {
    ScopedWorkingDirectory cwd(dir.path());
    // Each EXPECT_EXIT runs openMusic in a child process: first with no data folder, then with a
    // text file in place of the track.
    EXPECT_EXIT(openMusic(), ::testing::ExitedWithCode(1), "Error: File not found\n");
    dir.write("data/track.mp3", "not an mp3");
    EXPECT_EXIT(openMusic(), ::testing::ExitedWithCode(1), "Error: Unknown file format\n");
}

}  // namespace
