// The soundtrack's synthesizer: instruments, effects and mastering.
#include "content/track/Synth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace synth {

namespace {

const float kPi = 3.14159265358979f;

// Negative durations become zero samples; at 44100 Hz, 0.45 s gives 19845 samples.
size_t samplesFor(float seconds) { return size_t(std::max(0.0f, seconds) * float(kSampleRate)); }

// Band-limited step correction for the saw and square (polyBLEP).
float polyBlep(float t, float dt) {
    // Within one sample step after the wrap the residual is a parabola that starts at -1 (t = 0)
    // and reaches 0 at t = dt; with dt = 0.01 (441 Hz), t = 0.005 gives -0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    // The matching half before the wrap, rising from 0 to +1 as t nears 1, so together the two
    // halves smooth the jump where the phase wraps.
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Phase runs 0..1 and maps linearly to -1..1. The step correction is subtracted because the saw
// drops from +1 to -1 at the wrap.
struct Saw {
    float phase = 0;
    float next(float hz) {
        float dt = hz / float(kSampleRate);
        // The value comes from the phase before it advances, so the first sample of a note is 2 *
        // phase - 1 with the start phase the caller set.
        float v = 2 * phase - 1 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1) phase -= 1;
        return v;
    }
};

// Two jumps per cycle: up at phase 0 (so the correction is added) and down at phase 0.5 (so the
// correction, read at the phase shifted by half a cycle, is subtracted).
struct Square {
    float phase = 0;
    float next(float hz) {
        float dt = hz / float(kSampleRate);
        float v = phase < 0.5f ? 1.0f : -1.0f;
        v += polyBlep(phase, dt);
        float shifted = phase + 0.5f;
        if (shifted >= 1) shifted -= 1;
        v -= polyBlep(shifted, dt);
        phase += dt;
        if (phase >= 1) phase -= 1;
        return v;
    }
};

// Attack-decay-sustain-release level at time t of a note held for `held` seconds.
float adsr(float t, float held, float attack, float decay, float sustain, float release) {
    // Linear attack from 0 to 1, then a linear fall to `sustain` over `decay`. Example with the
    // bass settings (0.004, 0.25, 0.75) at t = 0.129: 1 - 0.25 * 0.5 = 0.875.
    float level;
    if (t < attack)
        level = t / attack;
    else if (t < attack + decay)
        level = 1 - (1 - sustain) * (t - attack) / decay;
    else
        level = sustain;
    if (t > held) {
        // The level at the moment of release is found by calling again with a hold longer than t,
        // so the recursion stops after one level. A note released during its attack fades from
        // that partial level, not from 1.
        float atRelease = adsr(held, held + 1, attack, decay, sustain, release);
        level = atRelease * std::max(0.0f, 1 - (t - held) / release);
    }
    return level;
}

// Vibrato depth over time: none for the first 0.15 s, full after 0.45 s.
float vibratoDepth(float t) {
    // Smoothstep of a 0..1 ramp over 0.15..0.45 s; at t = 0.3 s, x = 0.5 and the depth is 0.5.
    float x = std::clamp((t - 0.15f) / 0.3f, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

}  // namespace

void Stereo::addMono(const std::vector<float>& mono, long start, float gain, float pan) {
    // pan -1 gives angle 0 (all left), 0 gives pi/4, and 1 gives pi/2. The sqrt(2) factor makes a
    // centred source land at `gain` in each channel.
    float angle = (pan + 1) * kPi / 4;
    float gl = gain * std::cos(angle) * 1.41421356f, gr = gain * std::sin(angle) * 1.41421356f;
    for (size_t i = 0; i < mono.size(); ++i) {
        long at = start + long(i);
        // Samples before the buffer or past its end are dropped, so `start` may be negative and a
        // note may run over the end.
        if (at < 0 || size_t(at) >= frames()) continue;
        left[size_t(at)] += mono[i] * gl;
        right[size_t(at)] += mono[i] * gr;
    }
}

void Stereo::addStereo(const Stereo& other, long start, float gain) {
    for (size_t i = 0; i < other.frames(); ++i) {
        long at = start + long(i);
        if (at < 0 || size_t(at) >= frames()) continue;
        left[size_t(at)] += other.left[i] * gain;
        right[size_t(at)] += other.right[i] * gain;
    }
}

void Stereo::scale(float k) {
    for (float& v : left) v *= k;
    for (float& v : right) v *= k;
}

float midiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

float Noise::next() {
    // Xorshift with shifts 13, 17 and 5. A zero state would stay zero, and the constructor turns
    // seed 0 into 1.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits span 0..2^24-1; dividing by 2^23 and subtracting 1 maps them into [-1, 1).
    return float(state_ >> 8) / float(1u << 23) - 1.0f;
}

void Filter::set(float cutoffHz, float resonance) {
    // The clamp keeps the tan argument below pi/2; at 44100 Hz the cutoff stays within 20..19845
    // Hz.
    cutoffHz = std::clamp(cutoffHz, 20.0f, float(kSampleRate) * 0.45f);
    g_ = std::tan(kPi * cutoffHz / float(kSampleRate));
    // Damping k falls from 2 at resonance 0 to 0.1 at 0.95; the clamp stops it reaching 0.
    k_ = 2 - 2 * std::clamp(resonance, 0.0f, 0.95f);
    a1_ = 1 / (1 + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

// One sample of the trapezoidal state-variable filter. The two integrator states update once, and
// all three outputs are stored together.
void Filter::tick(float in) {
    float v3 = in - ic2_;
    float v1 = a1_ * ic1_ + a2_ * v3;
    float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    lo_ = v2;
    bp_ = v1;
    hp_ = in - k_ * v1 - v2;
}

// Each output call advances the filter by one sample, so one Filter yields one output per sample;
// the instruments use separate objects when they want two.
float Filter::low(float in) {
    tick(in);
    return lo_;
}

float Filter::high(float in) {
    tick(in);
    return hp_;
}

float Filter::band(float in) {
    tick(in);
    return bp_;
}

std::vector<float> kick(float punch) {
    std::vector<float> out(samplesFor(0.45f));
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        // The pitch falls from 464 Hz at t = 0 toward 44 Hz; the 300 Hz term is gone within a few
        // milliseconds.
        float hz = 44 + 120 * std::exp(-t * 28) + 300 * std::exp(-t * 200);
        // The phase is accumulated rather than computed as hz * t, so the falling pitch gives a
        // continuous wave.
        phase += hz / float(kSampleRate);
        float body = std::sin(2 * kPi * phase) * std::exp(-t * 7.5f);
        float click = std::exp(-t * 400) * punch * 0.4f;
        // tanh saturation with a drive of 1.6 keeps the output within +-0.9.
        out[i] = std::tanh((body + click) * 1.6f) * 0.9f;
    }
    return out;
}

std::vector<float> snare(uint32_t seed, float tone) {
    std::vector<float> out(samplesFor(0.32f));
    Noise noise(seed);
    Filter hp, bp;
    hp.set(1200, 0.1f);
    bp.set(4500, 0.3f);
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        // The body's pitch drops from 240 Hz to 180 Hz; the noise rattle decays more slowly
        // (e^-13t) than the body (e^-22t).
        phase += (180 + 60 * std::exp(-t * 50)) / float(kSampleRate);
        float body = std::sin(2 * kPi * phase) * std::exp(-t * 22) * tone;
        float n = noise.next();
        float rattle = (hp.high(n) * 0.7f + bp.band(n) * 0.6f) * std::exp(-t * 13);
        out[i] = body * 0.7f + rattle * 0.8f;
    }
    return out;
}

std::vector<float> hat(uint32_t seed, float length) {
    // Four time constants plus 20 ms: the envelope e^(-t/length) is about 0.018 at the end.
    std::vector<float> out(samplesFor(length * 4 + 0.02f));
    Noise noise(seed);
    Filter hp1, hp2;
    hp1.set(7000, 0.2f);
    hp2.set(9000, 0.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        // The two high passes run in series, the 7 kHz resonant stage first.
        out[i] = hp2.high(hp1.high(noise.next())) * std::exp(-t / length) * 0.6f;
    }
    return out;
}

std::vector<float> crash(uint32_t seed) {
    std::vector<float> out(samplesFor(2.5f));
    Noise noise(seed);
    Filter hp, bp;
    hp.set(4000, 0.1f);
    bp.set(6500, 0.5f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        float n = noise.next();
        // The (1 - e^-400t) factor fades the onset in over a few milliseconds while e^-1.6t sets
        // the long decay.
        out[i] = (hp.high(n) * 0.6f + bp.band(n) * 0.4f) * std::exp(-t * 1.6f) * (1 - std::exp(-t * 400)) * 0.5f;
    }
    return out;
}

std::vector<float> bass(float note, float seconds, float brightness) {
    // The extra 80 ms holds the 60 ms release that adsr starts at `seconds`.
    std::vector<float> out(samplesFor(seconds + 0.08f));
    float hz = midiToHz(note);
    Saw a, b;
    b.phase = 0.37f;
    Filter lp;
    float subPhase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        // The cutoff is recomputed every 16 samples to limit the tan calls. With brightness 1 it
        // starts at 11.5 times the note frequency and closes toward 1.5 times.
        if (i % 16 == 0) lp.set(hz * (1.5f + brightness * 10 * std::exp(-t * 9)), 0.55f);
        // Two saws 0.3% flat and 0.4% sharp, with b starting at phase 0.37, so the pair beats
        // instead of summing into one wave.
        float raw = a.next(hz * 0.997f) + b.next(hz * 1.004f);
        subPhase += hz / float(kSampleRate);
        float sub = std::sin(2 * kPi * subPhase);
        float env = adsr(t, seconds, 0.004f, 0.25f, 0.75f, 0.06f);
        out[i] = (lp.low(raw) * 0.5f + sub * 0.45f) * env;
    }
    return out;
}

Stereo pad(float note, float seconds, float cutoffHz, uint32_t seed) {
    const float release = 0.9f;
    Stereo out(samplesFor(seconds + release));
    float hz = midiToHz(note);
    const float detune[5] = {-0.11f, -0.05f, 0.0f, 0.06f, 0.12f};
    const float pans[5] = {-0.8f, 0.5f, 0.0f, -0.4f, 0.8f};
    Saw saws[5];
    Noise start(seed);
    // Each voice starts at a seed-dependent phase in 0..1, so two pads with the same seed start
    // identically.
    for (Saw& s : saws) s.phase = (start.next() + 1) * 0.5f;
    Filter lpL, lpR;
    for (size_t i = 0; i < out.frames(); ++i) {
        float t = float(i) / float(kSampleRate);
        if (i % 32 == 0) {
            // The cutoff moves +-25% with a slow sine whose phase offset comes from the seed; the
            // right filter sits 5% higher for width.
            float c = cutoffHz * (1 + 0.25f * std::sin(t * 1.3f + float(seed % 7)));
            lpL.set(c, 0.2f);
            lpR.set(c * 1.05f, 0.2f);
        }
        float l = 0, r = 0;
        for (int v = 0; v < 5; ++v) {
            float s = saws[v].next(hz * std::pow(2.0f, detune[v] / 12));
            // Linear pan weights: pan -0.8 puts 0.9 of the voice left and 0.1 right.
            l += s * (1 - pans[v]) * 0.5f;
            r += s * (1 + pans[v]) * 0.5f;
        }
        float env = adsr(t, seconds, 0.35f, 0.5f, 0.8f, release) * 0.16f;
        out.left[i] = lpL.low(l) * env;
        out.right[i] = lpR.low(r) * env;
    }
    return out;
}

std::vector<float> lead(float note, float seconds, float brightness) {
    std::vector<float> out(samplesFor(seconds + 0.25f));
    float hz = midiToHz(note);
    Saw saw;
    Square square;
    Filter lp;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        // The pitch wobbles +-0.6% at 5.5 Hz, faded in by vibratoDepth.
        float vibrato = 1 + 0.006f * std::sin(2 * kPi * 5.5f * t) * vibratoDepth(t);
        if (i % 16 == 0) lp.set(hz * (2.0f + brightness * 5 * (0.4f + 0.6f * std::exp(-t * 4))), 0.3f);
        float raw = saw.next(hz * vibrato) * 0.6f + square.next(hz * vibrato * 1.003f) * 0.4f;
        out[i] = lp.low(raw) * adsr(t, seconds, 0.01f, 0.3f, 0.7f, 0.25f) * 0.5f;
    }
    return out;
}

std::vector<float> pluck(float note, float brightness) {
    std::vector<float> out(samplesFor(0.6f));
    float hz = midiToHz(note);
    Saw saw;
    Square square;
    Filter lp;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / float(kSampleRate);
        if (i % 16 == 0) lp.set(hz * (1.2f + brightness * 14 * std::exp(-t * 18)), 0.45f);
        // The square plays an octave up, slightly sharp, under the saw.
        float raw = saw.next(hz) * 0.5f + square.next(hz * 2.002f) * 0.25f;
        // e^-7t falls to about 0.015 by the end of the 0.6 s; the e^-800t term removes the click
        // at the onset.
        out[i] = lp.low(raw) * std::exp(-t * 7) * (1 - std::exp(-t * 800)) * 0.5f;
    }
    return out;
}

std::vector<float> riser(float seconds, uint32_t seed) {
    std::vector<float> out(samplesFor(seconds));
    Noise noise(seed);
    Filter bp;
    for (size_t i = 0; i < out.size(); ++i) {
        // x runs from 0 toward 1 over the riser, so the band centre rises from 300 Hz toward 9000
        // Hz (300 x 30) while the level grows as x squared.
        float x = float(i) / float(out.size());
        if (i % 32 == 0) bp.set(300 * std::pow(30.0f, x), 0.6f);
        out[i] = bp.band(noise.next()) * x * x * 0.8f;
    }
    return out;
}

Stereo reverb(const Stereo& in, float roomSize, float damping) {
    const int combTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpassTuning[4] = {556, 441, 341, 225};
    const int spread = 23;
    Stereo out(in.frames());
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float>& src = channel == 0 ? in.left : in.right;
        std::vector<float>& dst = channel == 0 ? out.left : out.right;
        // The right channel's delay lines are 23 samples longer, which decorrelates the two sides.
        int offset = channel == 0 ? 0 : spread;
        std::vector<std::vector<float>> combs, allpasses;
        std::vector<size_t> combPos(8, 0), allpassPos(4, 0);
        std::vector<float> combStore(8, 0);
        // Eight parallel combs feed four series all-passes, each a circular buffer with its own
        // read/write position.
        for (int c : combTuning) combs.emplace_back(size_t(c + offset), 0.0f);
        for (int a : allpassTuning) allpasses.emplace_back(size_t(a + offset), 0.0f);
        for (size_t i = 0; i < src.size(); ++i) {
            // The input is scaled by 0.03 to keep the sum of eight combs with feedback `roomSize`
            // in range.
            float input = src[i] * 0.03f;
            float sum = 0;
            for (int c = 0; c < 8; ++c) {
                std::vector<float>& buf = combs[size_t(c)];
                float y = buf[combPos[size_t(c)]];
                // A one-pole low pass in each comb's feedback: a larger `damping` removes more
                // treble each time around.
                combStore[size_t(c)] = y * (1 - damping) + combStore[size_t(c)] * damping;
                buf[combPos[size_t(c)]] = input + combStore[size_t(c)] * roomSize;
                combPos[size_t(c)] = (combPos[size_t(c)] + 1) % buf.size();
                sum += y;
            }
            for (int a = 0; a < 4; ++a) {
                std::vector<float>& buf = allpasses[size_t(a)];
                float bufout = buf[allpassPos[size_t(a)]];
                // An all-pass with coefficient 0.5 diffuses the echoes without changing the
                // overall spectrum.
                float y = -sum + bufout;
                buf[allpassPos[size_t(a)]] = sum + bufout * 0.5f;
                allpassPos[size_t(a)] = (allpassPos[size_t(a)] + 1) % buf.size();
                sum = y;
            }
            // The output has the input's length, so the reverb tail ends where `in` ends; a longer
            // tail needs trailing silence in `in`.
            dst[i] = sum;
        }
    }
    return out;
}

Stereo pingPong(const Stereo& in, float delaySeconds, float feedback) {
    size_t d = samplesFor(delaySeconds);
    Stereo out(in.frames());
    std::vector<float> bufL(d, 0), bufR(d, 0);
    Filter toneL, toneR;
    toneL.set(3500, 0);
    toneR.set(3500, 0);
    size_t pos = 0;
    for (size_t i = 0; i < in.frames(); ++i) {
        float dl = bufL[pos], dr = bufR[pos];
        float mono = (in.left[i] + in.right[i]) * 0.5f;
        // Only the mono input enters the left line, and each side's output feeds the other side's
        // line. The first echo arrives left after `delaySeconds`, the next arrives right one delay
        // later, and each hop is scaled by `feedback` and low-passed at 3.5 kHz.
        bufL[pos] = toneL.low(mono + dr * feedback);
        bufR[pos] = toneR.low(dl * feedback);
        out.left[i] = dl;
        out.right[i] = dr;
        pos = (pos + 1) % d;
    }
    return out;
}

namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        // Direct form I: the past two inputs and outputs are kept per instance, so each channel
        // needs fresh stages.
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two K-weighting stages: a +4 dB high shelf near 1.5 kHz and a high pass near 38 Hz.
void kWeighting(Biquad& shelf, Biquad& highPass) {
    const double fs = kSampleRate, pi = 3.14159265358979323846;
    {
        double gain = 4.0, q = 1 / std::sqrt(2.0), fc = 1500.0;
        // A is the square root of the linear gain (10^(4/40)); alpha comes from Q = 1/sqrt(2).
        double a = std::pow(10.0, gain / 40), w0 = 2 * pi * fc / fs, alpha = std::sin(w0) / (2 * q);
        double c = std::cos(w0), s = 2 * std::sqrt(a) * alpha;
        double a0 = (a + 1) - (a - 1) * c + s;
        shelf.b0 = a * ((a + 1) + (a - 1) * c + s) / a0;
        shelf.b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0;
        shelf.b2 = a * ((a + 1) + (a - 1) * c - s) / a0;
        shelf.a1 = 2 * ((a - 1) - (a + 1) * c) / a0;
        shelf.a2 = ((a + 1) - (a - 1) * c - s) / a0;
    }
    {
        double q = 0.5, fc = 38.0;
        double w0 = 2 * pi * fc / fs, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
        double a0 = 1 + alpha;
        highPass.b0 = (1 + c) / 2 / a0;
        highPass.b1 = -(1 + c) / a0;
        highPass.b2 = (1 + c) / 2 / a0;
        highPass.a1 = -2 * c / a0;
        highPass.a2 = (1 - alpha) / a0;
    }
}

}  // namespace

double integratedLoudness(const Stereo& in) {
    // Mean square of the K-weighted signal per 100 ms step; blocks are four steps (400 ms).
    const size_t step = kSampleRate / 10;
    std::vector<double> steps;
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float>& src = channel == 0 ? in.left : in.right;
        // Fresh filter stages for each channel, so no state carries from left into right.
        Biquad shelf{}, highPass{};
        kWeighting(shelf, highPass);
        size_t count = src.size() / step;
        // The same count both times; the second channel's mean squares add onto the first's,
        // giving the summed channel power per 100 ms step.
        steps.resize(count, 0.0);
        for (size_t s = 0; s < count; ++s) {
            double sum = 0;
            for (size_t i = s * step; i < (s + 1) * step; ++i) {
                double y = highPass.run(shelf.run(src[i]));
                sum += y * y;
            }
            steps[s] += sum / double(step);
        }
    }
    std::vector<double> blocks;
    // Blocks overlap by 75%: block s covers steps s..s+3. Input shorter than 400 ms gives no
    // blocks and returns -200 below.
    for (size_t s = 0; s + 4 <= steps.size(); ++s)
        blocks.push_back((steps[s] + steps[s + 1] + steps[s + 2] + steps[s + 3]) / 4);
    // Mean square to LUFS; a power of 1 reads -0.691.
    auto loudness = [](double power) { return -0.691 + 10 * std::log10(power); };
    auto gatedMean = [&](double threshold) {
        double sum = 0;
        size_t n = 0;
        for (double b : blocks)
            if (b > 0 && loudness(b) > threshold) {
                sum += b;
                ++n;
            }
        return n ? sum / double(n) : 0.0;
    };
    double absolute = gatedMean(-70.0);
    if (absolute <= 0) return -200.0;
    // The relative gate sits 10 LU below the loudness of the blocks that passed the -70 gate, and
    // only blocks above it are averaged.
    double relative = gatedMean(loudness(absolute) - 10.0);
    return relative > 0 ? loudness(relative) : -200.0;
}

float peak(const Stereo& in) {
    // An empty buffer returns 0.
    float m = 0;
    for (float v : in.left) m = std::max(m, std::fabs(v));
    for (float v : in.right) m = std::max(m, std::fabs(v));
    return m;
}

void limit(Stereo& in, float ceiling) {
    // 220 samples at 44100 Hz.
    const size_t lookahead = kSampleRate / 200;  // 5 ms
    // The per-sample step by which the held gain recovers toward 1 (1/3528 of the remaining
    // distance).
    const float release = 1.0f / (0.08f * float(kSampleRate));  // about 80 ms
    size_t n = in.frames();
    std::vector<float> need(n);
    for (size_t i = 0; i < n; ++i) {
        float p = std::max(std::fabs(in.left[i]), std::fabs(in.right[i]));
        // The gain that would bring this frame's larger channel to the ceiling: a peak of 1.5
        // under ceiling 1 needs 0.667.
        need[i] = p > ceiling ? ceiling / p : 1.0f;
    }
    // Smallest gain needed anywhere in the next `lookahead` samples (monotonic queue).
    std::vector<float> ahead(n);
    std::deque<size_t> queue;
    // Walks backwards so the deque holds the window [i, i + lookahead]. Needs increase from front
    // to back, so the front is the window minimum and the back is popped when a new need is as
    // small or smaller.
    for (size_t i = n; i-- > 0;) {
        while (!queue.empty() && need[queue.back()] >= need[i]) queue.pop_back();
        queue.push_back(i);
        while (queue.front() > i + lookahead) queue.pop_front();
        ahead[i] = need[queue.front()];
    }
    // Instant attack, slow release, then a moving average over the look-ahead window: every
    // averaged value is at most the gain a peak inside the window needs.
    float held = 1.0f;
    for (size_t i = 0; i < n; ++i) {
        // The gain drops at once to any lower requirement and otherwise climbs back slowly toward
        // 1.
        held = std::min(ahead[i], held + (1 - held) * release);
        ahead[i] = held;
    }
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += ahead[i];
        // A running sum over the last lookahead + 1 held gains; at the start the window is
        // narrower and `width` matches it.
        if (i > lookahead) sum -= ahead[i - lookahead - 1];
        size_t width = std::min(i + 1, lookahead + 1);
        float g = float(sum / double(width));
        g = std::min(g, ahead[i]);  // never above the held gain of this sample
        // The clamp catches anything the averaged gain still leaves above the ceiling.
        in.left[i] = std::clamp(in.left[i] * g, -ceiling, ceiling);
        in.right[i] = std::clamp(in.right[i] * g, -ceiling, ceiling);
    }
}

}  // namespace synth
