// The soundtrack's synthesizer: a stereo mix buffer, the instruments that render notes into
// it, the effects, and the loudness meter and limiter used to master the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

const int kSampleRate = 44100;

// Interleaved-free stereo buffer of float samples, 1.0 = full scale.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames = 0) : left(frames), right(frames) {}
    size_t frames() const { return left.size(); }
    // Adds `mono` at `start` with a gain and a pan from -1 (left) to 1 (right), equal power.
    void addMono(const std::vector<float>& mono, long start, float gain, float pan);
    void addStereo(const Stereo& other, long start, float gain);
    void scale(float k);
};

float midiToHz(float note);

// Deterministic noise source, -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    float next();

private:
    uint32_t state_;
};

// Zero-delay-feedback state-variable filter (stable while its cutoff moves).
class Filter {
public:
    void set(float cutoffHz, float resonance);  // resonance 0 (none) .. 0.95
    float low(float in);
    float high(float in);
    float band(float in);

private:
    void tick(float in);
    float g_ = 0, k_ = 2, a1_ = 0, a2_ = 0, a3_ = 0;
    float ic1_ = 0, ic2_ = 0, lo_ = 0, bp_ = 0, hp_ = 0;
};

// ---- Instruments: each returns one note as mono samples -----------------------------------

std::vector<float> kick(float punch);
std::vector<float> snare(uint32_t seed, float tone);
std::vector<float> hat(uint32_t seed, float length);
std::vector<float> crash(uint32_t seed);
// Bass: two detuned saws and a sub sine through a resonant lowpass with a decaying envelope.
std::vector<float> bass(float note, float seconds, float brightness);
// Pad note: five detuned saws, slow attack and release, a gently moving lowpass. Stereo.
Stereo pad(float note, float seconds, float cutoffHz, uint32_t seed);
// Lead: saw and square with delayed vibrato through a lowpass.
std::vector<float> lead(float note, float seconds, float brightness);
// Pluck for arpeggios: a bright saw whose filter closes quickly.
std::vector<float> pluck(float note, float brightness);
// Rising filtered noise over `seconds`, for build-ups.
std::vector<float> riser(float seconds, uint32_t seed);

// ---- Effects -------------------------------------------------------------------------------

// Stereo reverb of comb and all-pass filters, returns the wet signal only.
Stereo reverb(const Stereo& in, float roomSize, float damping);
// Ping-pong delay, wet only.
Stereo pingPong(const Stereo& in, float delaySeconds, float feedback);

// ---- Mastering -----------------------------------------------------------------------------

// Integrated loudness in LUFS (K-weighting, 400 ms blocks, absolute and relative gates).
double integratedLoudness(const Stereo& in);
// Largest absolute sample of either channel.
float peak(const Stereo& in);
// Look-ahead peak limiter: no sample leaves [-ceiling, ceiling].
void limit(Stereo& in, float ceiling);

}  // namespace synth
