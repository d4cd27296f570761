// Fuzzing the MP3 stream reader: any bytes are opened as a stream (which builds its frame
// index) and decoded to the end at the soundtrack's format, moved back into the middle and past
// the end through that index, then rewound and decoded again at another rate and channel count.
#include "music/Mp3Stream.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    bytes.push_back(0);  // fmemopen needs a buffer even for no bytes
    FILE* file = fmemopen(bytes.data(), size > 0 ? size : 1, "rb");
    if (!file) return 0;
    if (size == 0) std::fgetc(file);  // an empty stream: leave nothing to read

    Mp3Stream stream;
    if (stream.open(file, 44100, 2) != 0) return 0;
    int16_t block[1024 * 2];
    // The input is at most 64 KiB, so a stream that never ends is itself a fault: bound it
    // well above the longest possible decode so libFuzzer reports a hang rather than spin.
    long frames = 0;
    for (int n; (n = stream.read(block, 1024)) > 0 && frames < 100000000L;) frames += n;
    if (stream.seek(frames / 2) == 0) stream.read(block, 1024);
    if (stream.seek(frames + 5000) == 0) stream.read(block, 1024);
    if (stream.restart(22050, 1) == 0)
        while (stream.read(block, 333) > 0) {
        }
    return 0;
}
