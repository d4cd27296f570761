// Playback end to end through SDL2 audio: the sound layer plays an MP3 into SDL's `disk`
// driver, and the samples written there must be the file's decoded samples, in order, once.
#include "music/SoundLayer.h"
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr int rate = 44100;

// The raw bytes are read as native 16-bit samples. With an odd byte count, integer division drops
// the last byte.
std::vector<int16_t> readSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

size_t firstSound(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    // Rounds down to an even index so that comparisons line up on stereo frames. For example, a
    // first non-zero sample at index 7 gives 6.
    return i & ~size_t(1);  // the start of its frame
}

// Normalised correlation: it gives 1.0 when the two runs match up to a positive scale. It returns
// 0 when either side is all silence, which avoids dividing by zero.
double correlation(const int16_t* a, const int16_t* b, size_t count) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < count; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

TEST(SdlPlayback, DiskDriverReceivesTheDecodedTrackOnce) {
    TempDir dir;
    const std::string track = dir.file("track.mp3");
    const std::string written = dir.file("played.raw");
    ASSERT_TRUE(writeTestMp3(track, rate, 2, 1.5));
    const std::vector<int16_t> expected = decodeMp3(track, rate, 2);
    ASSERT_FALSE(expected.empty());

    // These are set before Init so that SDL finds them when it opens the device: the disk driver
    // writes the raw mixed samples to the file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);  // about ten times real time

    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_PLATFORM));
    ASSERT_TRUE(FSOUND_Init(rate, 16, 0)) << FSOUND_GetError();
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(track.c_str(), musicStreamMode);
    ASSERT_NE(stream, nullptr) << FSOUND_GetError();
    const int channel = FSOUND_Stream_Play(-1, stream);
    ASSERT_GE(channel, 0);
    // The wait is capped at 30 s so that a stream that never ends fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FSOUND_IsPlaying(channel) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(FSOUND_IsPlaying(channel)) << "the stream never ended";
    FSOUND_Close();

    const std::vector<int16_t> played = readSamples(written);
    const size_t offset = firstSound(played);
    const size_t start = firstSound(expected);
    ASSERT_LT(offset, played.size()) << "nothing but silence was written";
    // After its leading silence, the output has to hold at least the whole decoded track.
    ASSERT_GE(played.size() - offset, expected.size() - start) << "the track was cut short";

    const size_t count = expected.size() - start;
    // A coarse check first, then the exact comparison below, which finds where the samples part.
    EXPECT_GT(correlation(&played[offset], &expected[start], count), 0.999);
    // Sample for sample: nothing shifted, dropped or played twice, and silence after the end.
    size_t firstDifference = count;
    for (size_t i = 0; i < count && firstDifference == count; ++i)
        if (played[offset + i] != expected[start + i]) firstDifference = i;
    EXPECT_EQ(firstDifference, count) << "first difference at frame " << firstDifference / 2;
    for (size_t i = offset + count; i < played.size(); ++i)
        ASSERT_EQ(played[i], 0) << "sound after the end, at frame " << (i - offset) / 2;
}

TEST(SdlPlayback, DriverThatCannotOpenFailsInitWithCodeThree) {
    // No such driver exists, so opening the device fails and Init reports SOUND_ERR_INIT.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(FSOUND_Init(rate, 16, 0));
    EXPECT_EQ(FSOUND_GetError(), SOUND_ERR_INIT);
    // Closes the layer so that a later Init in this process does not fail with SOUND_ERR_BUSY.
    FSOUND_Close();
}

}  // namespace
