// Controls of the headless audio output, for tests and the capture tool. Nothing is played:
// the device either is pulled by its user (driven pace, the default) or pulls by itself at
// real-time pace on its own thread, optionally recording what it pulled.
#pragma once

#include <cstdint>
#include <vector>

namespace headlessAudio {

enum class Pace {
    Driven,    // nothing pulls until pull() is called
    RealTime,  // a thread pulls one short period at a time, as fast as a sound card would
};

// Settings for the next platform::audioOpen.
void setPace(Pace pace);
void setOpenFails(bool fails);  // while set, audioOpen fails as when no device exists
void setRecording(bool record); // real-time pace: keep every pulled sample for takeRecording

bool isOpen();
bool isStarted();
int sampleRate();  // of the open device, 0 when none
int channels();    // of the open device, 0 when none

// Driven pace: pulls `frameCount` frames into `frames` (channels() samples each) on the
// calling thread. Returns the frames pulled: 0 when no device is open and started, or when
// the device runs at real-time pace.
int pull(int16_t* frames, int frameCount);

// Real-time pace with recording on: the samples pulled so far, handed over and cleared.
std::vector<int16_t> takeRecording();

// Closes any open device and puts every setting back to its default.
void reset();

}  // namespace headlessAudio
