// The soundtrack's mastering tools: the loudness meter against the reference readings of a
// sine tone, the gates, and the limiter's ceiling.
#include "content/track/Synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

synth::Stereo tone(float seconds, float hz, float left, float right) {
    synth::Stereo s(size_t(seconds * synth::kSampleRate));
    for (size_t i = 0; i < s.frames(); ++i) {
        float v = std::sin(2 * 3.14159265f * hz * float(i) / synth::kSampleRate);
        s.left[i] = v * left;
        s.right[i] = v * right;
    }
    return s;
}

// A full-scale 997 Hz sine reads 0 LUFS in both channels and -3.01 LUFS in one; the meter
// scales with level in decibels.
TEST(LoudnessMeter, ReadsSineReferences) {
    const struct {
        float left, right;
        double lufs;
    } cases[] = {
        {1.0f, 1.0f, 0.0},
        {1.0f, 0.0f, -3.01},
        {0.1f, 0.1f, -20.0},
        {0.5f, 0.0f, -9.03},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(synth::integratedLoudness(tone(5, 997, c.left, c.right)), c.lufs, 0.15) << c.left << " " << c.right;
}

// Silence and quiet passages below the relative gate do not pull the reading down.
TEST(LoudnessMeter, GatesOutSilenceAndQuietParts) {
    synth::Stereo loud = tone(5, 997, 0.1f, 0.1f);
    synth::Stereo withGaps(loud.frames() * 3);
    withGaps.addStereo(loud, 0, 1.0f);
    withGaps.addStereo(tone(5, 997, 0.001f, 0.001f), long(loud.frames()), 1.0f);  // 40 dB down
    EXPECT_NEAR(synth::integratedLoudness(withGaps), -20.0, 0.2);
    EXPECT_LT(synth::integratedLoudness(synth::Stereo(44100 * 2)), -100.0);
}

TEST(Limiter, HoldsTheCeilingAndLeavesQuietSignalsAlone) {
    synth::Stereo hot = tone(2, 60, 3.0f, 2.0f);
    synth::limit(hot, 0.84f);
    EXPECT_LE(synth::peak(hot), 0.84f);
    EXPECT_GT(synth::peak(hot), 0.8f) << "limited, not silenced";

    synth::Stereo quiet = tone(2, 440, 0.5f, 0.5f), copy = quiet;
    synth::limit(quiet, 0.84f);
    for (size_t i = 0; i < quiet.frames(); i += 97) ASSERT_FLOAT_EQ(quiet.left[i], copy.left[i]);
}

}  // namespace
