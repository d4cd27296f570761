// The soundtrack's arrangement. A minor, 105 BPM. Each section says which instruments play and
// how; the render walks the bars and routes every note into the mix and its reverb and delay
// sends, with the pads, bass and arpeggios ducked under the kick.
#include "content/track/Song.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace song {

using synth::Stereo;

namespace {

// A chord: root pitch (MIDI) and whether it is major.
struct Chord {
    int root;
    bool major;
};

const Chord kAm{57, false}, kF{53, true}, kC{48, true}, kG{55, true}, kDm{50, false}, kBb{58, true},
    kE{52, true}, kEm{52, false};

const std::vector<Chord> kProgressionMain = {kAm, kF, kC, kG};
const std::vector<Chord> kProgressionMiddle = {kDm, kBb, kF, kC};
const std::vector<Chord> kProgressionDark = {kAm, kF, kDm, kE};
const std::vector<Chord> kProgressionLift = {kAm, kEm, kF, kG};

enum Kick { kNoKick, kFourToFloor, kHalfTime, kBroken };
enum Bass { kNoBass, kDrone, kEighths, kSyncopated, kSixteenths };
enum Lead { kNoLead, kLeadTheme, kLeadSoft, kLeadRhythm, kLeadDouble };

struct Part {
    int firstBar, endBar;
    const char* name;
    const std::vector<Chord>* chords;
    Kick kick;
    int snare;      // 0 none, 1 on beats 2 and 4, 2 on beat 3
    int hats;       // 0 none, 1 off-beat eighths, 2 sixteenths
    bool openHats;  // open hat on the off-beats
    Bass bass;
    float padFrom, padTo;  // pad filter cutoff over the section, Hz
    int arp;        // 0 none, 1 eighths, 2 sixteenths
    Lead lead;
    bool fills;     // a snare fill in the last bar of every eight
    bool riser;     // noise rise over the last two bars
};

// The sections. Cue times of the show and the bars nearest them: 18.5 s -> bar 8, 36.8 -> 16,
// 55.08 -> 24, 90.5 -> 40, 96 -> 42, 114.6 -> 50, 151.3 -> 66, 187.7 -> 82, 206 -> 90,
// 224.7 -> 98. The outro ends at bar 104 (237.7 s) and its last chord rings on.
const Part kParts[] = {
    {0, 8, "intro", &kProgressionMain, kNoKick, 0, 0, false, kDrone, 250, 1400, 1, kNoLead, false, true},
    {8, 16, "rise", &kProgressionMain, kFourToFloor, 0, 1, false, kEighths, 1400, 1800, 1, kNoLead, true, false},
    {16, 24, "groove", &kProgressionLift, kFourToFloor, 1, 2, false, kSyncopated, 1600, 2200, 2, kNoLead, true, true},
    {24, 40, "theme", &kProgressionMain, kFourToFloor, 1, 2, true, kSyncopated, 2200, 2600, 2, kLeadTheme, true, false},
    {40, 42, "break", &kProgressionMain, kNoKick, 0, 0, false, kDrone, 900, 400, 0, kNoLead, false, true},
    {42, 50, "lens", &kProgressionMiddle, kHalfTime, 2, 1, false, kEighths, 1200, 1800, 1, kLeadSoft, true, false},
    {50, 66, "drive", &kProgressionMain, kFourToFloor, 1, 2, true, kSyncopated, 2000, 2800, 2, kLeadDouble, true, true},
    {66, 82, "dark", &kProgressionDark, kBroken, 1, 2, false, kSixteenths, 900, 1600, 0, kLeadRhythm, true, true},
    {82, 90, "tunnel", &kProgressionMain, kFourToFloor, 1, 2, true, kSyncopated, 2400, 3000, 2, kLeadDouble, true, false},
    {90, 98, "spin", &kProgressionMiddle, kHalfTime, 2, 2, false, kEighths, 1500, 2500, 2, kNoLead, true, true},
    {98, 104, "outro", &kProgressionMain, kNoKick, 0, 0, false, kDrone, 2000, 300, 1, kNoLead, false, false},
};

const int kEndBar = 104;
const double kTailSeconds = 4.0;

long sampleAt(double bar, double step16 = 0) {
    return long(std::llround((bar * kBarSeconds + step16 * kBarSeconds / 16) * synth::kSampleRate));
}

double stepSeconds(double steps) { return steps * kBarSeconds / 16; }

// Chord tones near the middle of the keyboard: root, third, fifth and the root an octave up.
std::vector<int> voicing(const Chord& c) {
    int third = c.major ? 4 : 3;
    return {c.root, c.root + third, c.root + 7, c.root + 12};
}

// A melody note: start and length in sixteenths from the phrase start, MIDI pitch.
struct Note {
    int step, length, pitch;
};

// The main theme over Am F C G, eight bars.
const Note kTheme[] = {
    {0, 6, 76},   {6, 2, 74},   {8, 4, 72},   {12, 4, 74},  {16, 6, 69},  {22, 2, 72},  {24, 4, 77},
    {28, 4, 76},  {32, 6, 67},  {38, 2, 72},  {40, 6, 76},  {46, 2, 74},  {48, 8, 74},  {56, 4, 71},
    {60, 4, 74},  {64, 4, 76},  {68, 4, 81},  {72, 4, 79},  {76, 4, 76},  {80, 6, 77},  {86, 2, 76},
    {88, 8, 72},  {96, 4, 76},  {100, 4, 79}, {104, 6, 84}, {110, 2, 83}, {112, 6, 83}, {118, 2, 81},
    {120, 8, 79},
};

// The slower theme over Dm Bb F C, eight bars.
const Note kThemeSoftNotes[] = {
    {0, 8, 69},   {8, 8, 77},  {16, 12, 74}, {28, 4, 72},  {32, 8, 69},  {40, 4, 72}, {44, 4, 77},
    {48, 12, 76}, {60, 4, 79}, {64, 8, 81},  {72, 4, 79},  {76, 4, 77},  {80, 16, 74}, {96, 8, 72},
    {104, 8, 69}, {112, 8, 67}, {120, 8, 76},
};

// Where an instrument group goes: straight into the mix and into the reverb and delay sends,
// optionally dipped by the kick (the pump) and faded out over the outro.
struct Route {
    float dry, reverb, delay;
    float duckDepth;  // 0: not ducked, 1: the full dip after every kick
    bool fades;       // faded out over the outro
};

const Route kDrumRoute{1.0f, 0.12f, 0.0f, 0.0f, false};
const Route kBassRoute{0.6f, 0.0f, 0.0f, 1.0f, true};
const Route kPadRoute{0.8f, 0.5f, 0.0f, 1.0f, false};
const Route kLeadRoute{1.0f, 0.6f, 0.45f, 0.0f, false};
const Route kArpRoute{0.7f, 0.6f, 0.25f, 0.5f, true};
const Route kFxRoute{1.0f, 0.5f, 0.0f, 0.0f, false};

// The mix and its two sends. Kicks are all placed first, so the dip they cause is known when
// the ducked instruments are added.
class Mix {
public:
    explicit Mix(size_t frames) : out(frames), reverbSend(frames), delaySend(frames), duck(frames, 1.0f) {}

    Stereo out, reverbSend, delaySend;
    std::vector<float> duck;  // gain after the kicks, 1 where no kick is near

    void kickAt(long at, float gain) {
        static const std::vector<float> sound = synth::kick(1.0f);
        add(sound, at, gain, 0.0f, kDrumRoute);
        for (long i = 0; i < long(synth::kSampleRate) / 3; ++i) {
            long j = at + i;
            if (j < 0 || size_t(j) >= duck.size()) continue;
            float dip = 1 - 0.45f * std::exp(-float(i) / (0.09f * synth::kSampleRate));
            duck[size_t(j)] = std::min(duck[size_t(j)], dip);
        }
    }

    void add(const std::vector<float>& mono, long at, float gain, float pan, const Route& route) {
        Stereo s(mono.size());
        s.addMono(mono, 0, gain, pan);
        add(s, at, 1.0f, route);
    }

    void add(const Stereo& sound, long at, float gain, const Route& route) {
        for (size_t i = 0; i < sound.frames(); ++i) {
            long j = at + long(i);
            if (j < 0 || size_t(j) >= out.frames()) continue;
            float g = gain * (1 - route.duckDepth * (1 - duck[size_t(j)]));
            if (route.fades) g *= outroFade(j);
            float l = sound.left[i] * g, r = sound.right[i] * g;
            size_t k = size_t(j);
            out.left[k] += l * route.dry;
            out.right[k] += r * route.dry;
            reverbSend.left[k] += l * route.reverb;
            reverbSend.right[k] += r * route.reverb;
            delaySend.left[k] += l * route.delay;
            delaySend.right[k] += r * route.delay;
        }
    }

private:
    // 1 until bar 100, then down to 0 at the last bar.
    static float outroFade(long at) {
        static const long from = sampleAt(100, 0), to = sampleAt(kEndBar, 0);
        if (at <= from) return 1.0f;
        return std::max(0.0f, 1 - float(at - from) / float(to - from));
    }
};

void renderDrums(Mix& mix, const Part& part, int bar, uint32_t& seed) {
    int inPhrase = (bar - part.firstBar) % 8;
    bool fillBar = part.fills && (inPhrase == 7 || bar == part.endBar - 1);
    for (int step = 0; step < 16; ++step) {
        long at = sampleAt(bar, step);
        bool kick = false;
        switch (part.kick) {
        case kFourToFloor: kick = step % 4 == 0; break;
        case kHalfTime: kick = step == 0 || step == 10; break;
        case kBroken: kick = step == 0 || step == 6 || step == 10 || (step == 14 && bar % 2 == 1); break;
        case kNoKick: break;
        }
        if (kick) mix.kickAt(at, 0.95f);
        bool snare = (part.snare == 1 && (step == 4 || step == 12)) || (part.snare == 2 && step == 8);
        if (fillBar && step >= 12) snare = true;
        if (fillBar && part.snare == 2 && (step == 13 || step == 15)) snare = true;
        if (snare) {
            float gain = fillBar && step >= 12 ? 0.35f + 0.1f * float(step - 12) : 0.55f;
            mix.add(synth::snare(seed++, 1.0f), at, gain, 0.05f, kDrumRoute);
        }
        if (part.hats == 1 && step % 4 == 2)
            mix.add(synth::hat(seed++, 0.03f), at, 0.35f, 0.3f, kDrumRoute);
        if (part.hats == 2) {
            float accent = step % 4 == 2 ? 0.36f : (step % 2 == 0 ? 0.16f : 0.22f);
            mix.add(synth::hat(seed++, 0.022f), at, accent, step % 2 ? 0.35f : 0.2f, kDrumRoute);
        }
        if (part.openHats && step % 4 == 2) mix.add(synth::hat(seed++, 0.12f), at, 0.2f, -0.3f, kDrumRoute);
    }
}

void renderBass(Mix& mix, const Part& part, int bar, const Chord& chord) {
    int root = chord.root - 24;  // A1 to E2 and so on
    if (root < 28) root += 12;
    auto note = [&](int step, int length, int pitch, float brightness, float gain) {
        mix.add(synth::bass(float(pitch), float(stepSeconds(length)) * 0.92f, brightness), sampleAt(bar, step), gain, 0.0f, kBassRoute);
    };
    switch (part.bass) {
    case kDrone: note(0, 16, root, 0.1f, 0.6f); break;
    case kEighths:
        for (int s = 0; s < 16; s += 2) note(s, 2, root, 0.35f, 0.5f);
        break;
    case kSyncopated: {
        const int steps[] = {0, 3, 6, 8, 10, 11, 14};
        const int lengths[] = {3, 3, 2, 2, 1, 3, 2};
        const int octave[] = {0, 0, 12, 0, 0, 12, 0};
        for (int i = 0; i < 7; ++i) note(steps[i], lengths[i], root + octave[i], 0.5f, 0.5f);
        break;
    }
    case kSixteenths:
        for (int s = 0; s < 16; ++s) note(s, 1, root + (s % 8 == 6 ? 12 : 0), 0.25f + 0.15f * float(s % 4 == 0), 0.45f);
        break;
    case kNoBass: break;
    }
}

void renderChords(Mix& mix, const Part& part, int bar, const Chord& chord, bool lastChord) {
    double x = double(bar - part.firstBar) / double(part.endBar - part.firstBar);
    float cutoff = float(part.padFrom + (part.padTo - part.padFrom) * x);
    float held = float(kBarSeconds) * (lastChord ? 2.5f : 1.0f);
    uint32_t seed = uint32_t(bar * 7 + 1);
    for (int pitch : voicing(chord)) mix.add(synth::pad(float(pitch), held, cutoff, seed++), sampleAt(bar), 1.0f, kPadRoute);
    if (part.arp) {
        std::vector<int> tones = voicing(chord);
        const int order[] = {0, 1, 2, 3, 2, 1, 3, 1};
        int stride = part.arp == 1 ? 2 : 1;
        for (int s = 0; s < 16; s += stride) {
            int pitch = tones[size_t(order[(s / stride) % 8])] + 12;
            float brightness = 0.5f + 0.5f * float(std::sin(double(bar * 16 + s) * 0.13));
            float pan = (s / stride) % 2 ? 0.45f : -0.45f;
            mix.add(synth::pluck(float(pitch), brightness), sampleAt(bar, s), part.arp == 1 ? 0.35f : 0.28f, pan, kArpRoute);
        }
    }
}

void renderNotes(Mix& mix, int phraseBar, const Note* notes, size_t count, int transpose, float gain, float brightness) {
    for (size_t i = 0; i < count; ++i) {
        const Note& n = notes[i];
        mix.add(synth::lead(float(n.pitch + transpose), float(stepSeconds(n.length)) * 0.95f, brightness),
                sampleAt(phraseBar, n.step), gain, 0.0f, kLeadRoute);
    }
}

void renderLead(Mix& mix, const Part& part, int bar) {
    int inSection = bar - part.firstBar;
    if (inSection % 8 != 0) return;  // themes are eight-bar phrases, started on their first bar
    int phrase = inSection / 8;
    switch (part.lead) {
    case kLeadTheme:
        renderNotes(mix, bar, kTheme, std::size(kTheme), 0, 0.42f, phrase == 0 ? 0.5f : 0.8f);
        break;
    case kLeadSoft:
        renderNotes(mix, bar, kThemeSoftNotes, std::size(kThemeSoftNotes), 0, 0.36f, 0.35f);
        break;
    case kLeadDouble:
        renderNotes(mix, bar, kTheme, std::size(kTheme), 0, 0.4f, 0.9f);
        renderNotes(mix, bar, kTheme, std::size(kTheme), -12, 0.25f, 0.6f);
        break;
    case kLeadRhythm: {
        // A figure on the chord tones of each bar, the same rhythm every bar.
        const int steps[] = {0, 3, 6, 8, 10, 12, 14};
        const int lengths[] = {3, 3, 2, 2, 2, 2, 2};
        const int tone[] = {3, 2, 1, 2, 3, 2, 1};
        for (int b = 0; b < 8 && bar + b < part.endBar; ++b) {
            const Chord& chord = (*part.chords)[size_t((bar + b - part.firstBar) % 4)];
            std::vector<int> tones = voicing(chord);
            for (int i = 0; i < 7; ++i) {
                int pitch = tones[size_t(tone[i])] + 12 + (b % 4 == 3 && i >= 5 ? 2 : 0);
                mix.add(synth::lead(float(pitch), float(stepSeconds(lengths[i])) * 0.8f, 0.7f), sampleAt(bar + b, steps[i]),
                        0.33f, 0.0f, kLeadRoute);
            }
        }
        break;
    }
    case kNoLead: break;
    }
}

}  // namespace

const std::vector<Section>& sections() {
    static const std::vector<Section> list = [] {
        std::vector<Section> s;
        for (const Part& p : kParts) s.push_back({p.firstBar, p.name});
        return s;
    }();
    return list;
}

int endBar() { return kEndBar; }

Stereo render() {
    size_t frames = size_t(sampleAt(kEndBar)) + size_t(kTailSeconds * synth::kSampleRate);
    Mix mix(frames);
    uint32_t seed = 4242;
    // Drums first: their kicks decide the dip of the ducked instruments.
    for (const Part& part : kParts) {
        if (part.firstBar > 0) mix.add(synth::crash(seed++), sampleAt(part.firstBar), 0.55f, -0.2f, kDrumRoute);
        if (part.firstBar == 98) mix.kickAt(sampleAt(98), 1.0f);
        for (int bar = part.firstBar; bar < part.endBar; ++bar) renderDrums(mix, part, bar, seed);
    }
    for (const Part& part : kParts) {
        if (part.riser)
            mix.add(synth::riser(float(2 * kBarSeconds), seed++), sampleAt(part.endBar - 2), 0.35f, 0.0f, kFxRoute);
        for (int bar = part.firstBar; bar < part.endBar; ++bar) {
            const Chord& chord = (*part.chords)[size_t((bar - part.firstBar) % 4)];
            bool lastChord = bar == kEndBar - 2;
            if (part.firstBar == 98 && bar == kEndBar - 1) continue;  // the last chord is held over it
            Part shaped = part;
            if (part.firstBar == 98 && bar >= kEndBar - 2) shaped.arp = 0;
            renderBass(mix, part, bar, chord);
            renderChords(mix, shaped, bar, lastChord ? kAm : chord, lastChord);
            renderLead(mix, part, bar);
        }
    }
    Stereo out = std::move(mix.out);
    out.addStereo(synth::pingPong(mix.delaySend, float(stepSeconds(3)), 0.4f), 0, 0.35f);
    mix.delaySend = Stereo();
    out.addStereo(synth::reverb(mix.reverbSend, 0.86f, 0.3f), 0, 0.9f);
    return out;
}

}  // namespace song
