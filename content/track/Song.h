// The soundtrack's arrangement: 105 BPM in 4/4, sections that change on the bars nearest the
// show's cue times, rendered with the synthesizer into a stereo mix.
#pragma once

#include "content/track/Synth.h"

#include <vector>

namespace song {

const double kBeatsPerMinute = 105.0;
const double kBarSeconds = 4 * 60.0 / kBeatsPerMinute;  // 2.2857 s; eight bars last 18.29 s

struct Section {
    int firstBar;      // the section starts on this bar (bar 0 starts at 0 s)
    const char* name;
};

// The sections in order; the last one is the outro.
const std::vector<Section>& sections();
// Bar after the last note; the mix runs a few seconds longer for the reverb tail.
int endBar();

// Renders the whole piece, unmastered (peaks may exceed 1).
synth::Stereo render();

}  // namespace song
