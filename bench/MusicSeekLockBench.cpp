// How long the audio output can wait on the mixer's lock while the main thread moves the
// soundtrack: the first seek of a freshly opened stream against a later one. While the seek
// runs, a thread stands in for the audio callback and pulls short blocks through the headless
// output; the benchmark's time is the longest of those pulls. One seek a repetition, each on a
// stream opened for it, so the figures are the median and the worst of single seeks. A pull
// that does not wait mixes 256 frames, a few microseconds; an audio buffer lasts about 23 ms.
// Prints figures; asserts nothing.
#include "app/headless/HeadlessAudio.h"
#include "music/SoundLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// One iteration: a stream opened and playing, `earlierSeeks` seeks made, then the seek measured.
void measureSeek(benchmark::State& state, int earlierSeeks) {
    double openSeconds = 0, seekSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point opening = Clock::now();
        FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(trackPath.c_str(), musicStreamMode);
        openSeconds += secondsBetween(opening, Clock::now());
        if (!stream || FSOUND_Stream_Play(-1, stream) < 0) {
            state.SkipWithError(("cannot open and play " + trackPath).c_str());
            break;
        }
        for (int i = 0; i < earlierSeeks; ++i) FSOUND_Stream_SetPCMPosition(stream, seekTarget / 2 + i * rate);

        AudioPuller puller;
        const Clock::time_point seeking = Clock::now();
        const bool moved = FSOUND_Stream_SetPCMPosition(stream, seekTarget);
        const double seek = secondsBetween(seeking, Clock::now());
        const double wait = puller.stop();
        FSOUND_Stream_Close(stream);
        if (!moved) {
            state.SkipWithError("the seek failed");
            break;
        }
        state.SetIterationTime(wait);
        seekSeconds += seek;
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["seek_ms"] = seekSeconds / n * 1000;  // the seek call, lock held throughout
    state.counters["open_ms"] = openSeconds / n * 1000;  // the open, on the main thread, no lock
}

void firstSeek(benchmark::State& state) { measureSeek(state, 0); }
void laterSeek(benchmark::State& state) { measureSeek(state, 2); }

double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

BENCHMARK(firstSeek)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(25)
    ->ReportAggregatesOnly(true)->ComputeStatistics("max", worst);
BENCHMARK(laterSeek)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(25)
    ->ReportAggregatesOnly(true)->ComputeStatistics("max", worst);

}  // namespace

// usage: bench_music_seek_lock [benchmark flags] [path of an MP3; default the build's soundtrack]
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [benchmark flags] [track.mp3]\n", argv[0]);
        return 2;
    }
    if (argc == 2) trackPath = argv[1];
    if (!FSOUND_Init(rate, 16, 0)) {
        std::fprintf(stderr, "the headless output did not open: %d\n", FSOUND_GetError());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FSOUND_Close();
    return 0;
}
