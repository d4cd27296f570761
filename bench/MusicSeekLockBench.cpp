// How long the audio output can wait on the mixer's lock while the main thread moves the
// soundtrack: the first seek of a freshly opened stream against a later one. While the seek
// runs, a thread stands in for the audio callback and pulls short blocks through the headless
// output; the figure is the longest of those pulls. One seek a repetition, each on a stream
// opened for it, so the figures are the median and the worst of single seeks. A pull
// that does not wait mixes 256 frames, a few microseconds; an audio buffer lasts about 23 ms.
// Prints figures; asserts nothing.
#include "app/headless/HeadlessAudio.h"
#include "music/SoundLayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rate = 44100;
constexpr int pullFrames = 256;
constexpr int64_t seekTarget = int64_t{120} * rate;  // two minutes in

std::string trackPath = VESPERINE_DATA_DIR "/data/track.mp3";

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Pulls from the output on its own thread until stopped; keeps the longest pull.
class AudioPuller {
public:
    AudioPuller() : thread_([this] { run(); }) {
        while (!running_.load()) std::this_thread::yield();
    }
    // Stops the thread and returns the longest pull in seconds.
    double stop() {
        stopping_ = true;
        thread_.join();
        return longest_;
    }

private:
    void run() {
        std::vector<int16_t> block(pullFrames * 2);
        while (!stopping_.load()) {
            const Clock::time_point start = Clock::now();
            headlessAudio::pull(block.data(), pullFrames);
            longest_ = std::max(longest_, secondsBetween(start, Clock::now()));
            running_ = true;
        }
    }

    std::atomic<bool> running_{false}, stopping_{false};
    double longest_ = 0;
    std::thread thread_;
};

// One seek measured: a stream opened and playing, `earlierSeeks` seeks made, then the seek.
struct SeekFigures {
    double wait = 0, seek = 0, open = 0;  // seconds: the longest pull during the seek, the seek, the open
};
bool measureSeek(int earlierSeeks, SeekFigures* figures) {
    const Clock::time_point opening = Clock::now();
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(trackPath.c_str(), musicStreamMode);
    figures->open = secondsBetween(opening, Clock::now());
    if (!stream || FSOUND_Stream_Play(-1, stream) < 0) {
        std::fprintf(stderr, "cannot open and play %s\n", trackPath.c_str());
        if (stream) FSOUND_Stream_Close(stream);
        return false;
    }
    for (int i = 0; i < earlierSeeks; ++i) FSOUND_Stream_SetPCMPosition(stream, seekTarget / 2 + i * rate);

    AudioPuller puller;
    const Clock::time_point seeking = Clock::now();
    const bool moved = FSOUND_Stream_SetPCMPosition(stream, seekTarget);
    figures->seek = secondsBetween(seeking, Clock::now());
    figures->wait = puller.stop();
    FSOUND_Stream_Close(stream);
    if (!moved) std::fprintf(stderr, "the seek failed\n");
    return moved;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `repetitions` single seeks after `earlierSeeks` others: the medians and the worst wait, in ms.
bool report(const char* name, int earlierSeeks, int repetitions) {
    std::vector<double> waits, seeks, opens;
    for (int i = 0; i < repetitions; ++i) {
        SeekFigures f;
        if (!measureSeek(earlierSeeks, &f)) return false;
        waits.push_back(f.wait * 1000);
        seeks.push_back(f.seek * 1000);
        opens.push_back(f.open * 1000);
    }
    std::printf("%-10s longest pull during the seek: median %8.3f ms, worst %8.3f ms; the seek %8.3f ms, the open %8.3f ms (medians of %d)\n",
                name, median(waits), *std::max_element(waits.begin(), waits.end()), median(seeks), median(opens),
                repetitions);
    std::fflush(stdout);
    return true;
}

}  // namespace

// usage: bench_music_seek_lock [--repetitions N] [path of an MP3; default the build's soundtrack]
int main(int argc, char** argv) {
    int repetitions = 25;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repetitions") && i + 1 < argc) repetitions = std::atoi(argv[++i]);
        else if (argv[i][0] != '-') trackPath = argv[i];
        else repetitions = 0;
    }
    if (repetitions < 1) {
        std::fprintf(stderr, "usage: %s [--repetitions N] [track.mp3]\n", argv[0]);
        return 2;
    }
    if (!FSOUND_Init(rate, 16, 0)) {
        std::fprintf(stderr, "the headless output did not open: %d\n", FSOUND_GetError());
        return 1;
    }
    const bool ok = report("first seek", 0, repetitions) && report("later seek", 2, repetitions);
    FSOUND_Close();
    return ok ? 0 : 1;
}
