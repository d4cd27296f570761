// Memory while the soundtrack plays: a four-minute MP3 streamed through the sound layer into
// the headless output, pulled as fast as it decodes. Streaming should keep the resident size
// flat, far below the size of the decoded track. Prints figures; asserts nothing.
#include "app/headless/HeadlessAudio.h"
#include "music/SoundLayer.h"
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Resident set size in KiB, from /proc/self/status.
long residentKiB() {
    // Returns -1 when the file cannot be read or has no VmRSS line, so every printed figure can be
    // -1 on a system without /proc.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 240.0;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: %s [seconds]\n"
                    "Streams a test MP3 of the given length (default 240) through the sound layer\n"
                    "and prints the resident memory before, during and after playback.\n", argv[0]);
        return 0;
    }
    // std::atof gives 0 for text that is not a number, which the check below rejects along with
    // negative lengths.
    if (argc > 1) seconds = std::atof(argv[1]);
    if (seconds <= 0) {
        std::fprintf(stderr, "seconds must be positive\n");
        return 2;
    }

    constexpr int rate = 44100;
    TempDir dir;
    const std::string path = dir.file("track.mp3");
    if (!writeTestMp3(path, rate, 2, seconds)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // Opening at the end (ate) makes tellg return the file's size in bytes; it returns -1 if the
    // file did not open.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const long mp3Bytes = static_cast<long>(file.tellg());

    headlessAudio::setPace(headlessAudio::Pace::Driven);
    // Taken before FSOUND_Init, so the gap to `opened` covers both the init and the stream open.
    const long before = residentKiB();
    if (!FSOUND_Init(rate, 16, 0)) {
        std::fprintf(stderr, "init failed: %d\n", FSOUND_GetError());
        return 1;
    }
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), musicStreamMode);
    // The channel is -1 when the open or the play fails, so one check reports both cases.
    const int channel = stream ? FSOUND_Stream_Play(-1, stream) : -1;
    if (channel < 0) {
        std::fprintf(stderr, "cannot play the track: %d\n", FSOUND_GetError());
        return 1;
    }
    const long opened = residentKiB();

    std::vector<int16_t> block(1024 * 2);
    // `peak` starts at the open-stream figure, so the growth printed later is never negative.
    long frames = 0, peak = opened, samples = 0;
    const auto start = std::chrono::steady_clock::now();
    while (FSOUND_IsPlaying(channel)) {
        frames += headlessAudio::pull(block.data(), 1024);
        // True only in the 1024 frames after each multiple of 441000. When every pull returns 1024
        // frames, exactly one pull lands in each window, for example at frame 441344.
        if (frames % (rate * 10) < 1024) {  // about every ten seconds of sound
            const long now = residentKiB();
            if (now > peak) peak = now;
            ++samples;
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FSOUND_Close();
    const long after = residentKiB();

    // Four bytes a frame for two 16-bit samples. At 240 s that is 10,584,000 frames, or 42,336,000
    // bytes, about 40.4 MiB.
    const double decodedMiB = frames * 4.0 / (1024 * 1024);
    std::printf("track: %.0f s, %.2f MiB of MP3, %.1f MiB once decoded\n", frames / double(rate),
                mp3Bytes / (1024.0 * 1024.0), decodedMiB);
    std::printf("resident before init:      %7ld KiB\n", before);
    std::printf("resident with stream open: %7ld KiB\n", opened);
    std::printf("resident peak, playing:    %7ld KiB (%ld samples)\n", peak, samples);
    std::printf("resident after close:      %7ld KiB\n", after);
    std::printf("growth while playing:      %7ld KiB (%.2f%% of the decoded track)\n", peak - opened,
                100.0 * (peak - opened) / (decodedMiB * 1024.0));
    // Seconds of sound decoded divided by wall seconds spent pulling them.
    std::printf("decoding speed:            %.0fx real time\n", frames / double(rate) / elapsed);
    return 0;
}
