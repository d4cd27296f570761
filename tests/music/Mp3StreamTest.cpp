// The MP3 stream's seeks, read through a file that counts the bytes taken from it: every seek,
// the first one too, goes through the frame index built at open and reads a few frames around
// its target, never the whole file (the sound layer seeks while the audio thread waits), and
// lands on the exact sample.
#include "music/Mp3Stream.h"
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A C stream over a real file that counts the bytes read from it.
struct CountedFile {
    FILE* file = nullptr;
    long bytesRead = 0;
};

ssize_t countedRead(void* cookie, char* buffer, size_t size) {
    CountedFile* counted = static_cast<CountedFile*>(cookie);
    const size_t got = std::fread(buffer, 1, size, counted->file);
    counted->bytesRead += static_cast<long>(got);
    return std::ferror(counted->file) ? -1 : static_cast<ssize_t>(got);
}

int countedSeek(void* cookie, off64_t* offset, int whence) {
    CountedFile* counted = static_cast<CountedFile*>(cookie);
    if (fseeko(counted->file, *offset, whence) != 0) return -1;
    *offset = ftello(counted->file);
    return 0;
}

int countedClose(void* cookie) { return std::fclose(static_cast<CountedFile*>(cookie)->file); }

FILE* openCounted(const std::string& path, CountedFile* counted) {
    counted->file = std::fopen(path.c_str(), "rb");
    if (!counted->file) return nullptr;
    return fopencookie(counted, "rb", {countedRead, nullptr, countedSeek, countedClose});
}

long fileSize(const std::string& path) { return static_cast<long>(readWholeFile(path).size()); }

TEST(Mp3Stream, EverySeekReadsAFewFramesAroundItsTargetAndLandsOnItsSample) {
    TempDir dir;
    const std::string path = dir.file("track.mp3");
    ASSERT_TRUE(writeTestMp3(path, 44100, 2, 60.0));
    const long size = fileSize(path);
    ASSERT_GT(size, 900000) << "a minute at 128 kbit/s";

    // A seek may read some frames before its target (layer III's bit reservoir, the index's
    // spacing) and the C library's buffer on the way: far less than the file.
    constexpr long mostASeekReads = 64 * 1024;
    const struct Format {
        int rate, channels;
    } formats[] = {{44100, 2}, {22050, 1}};  // as opened, then after a restart at another format

    CountedFile counted;
    Mp3Stream stream;
    ASSERT_EQ(stream.open(openCounted(path, &counted), 44100, 2), 0);
    EXPECT_GE(counted.bytesRead, size) << "the frame index is built at open, from every frame header";
    for (const Format& format : formats) {
        SCOPED_TRACE(std::to_string(format.rate) + " Hz, " + std::to_string(format.channels) + " channels");
        if (format.rate != stream.rate()) {
            ASSERT_EQ(stream.restart(format.rate, format.channels), 0);
        }
        const std::vector<int16_t> decoded = decodeMp3(path, format.rate, format.channels);
        const int64_t length = static_cast<int64_t>(decoded.size()) / format.channels;
        ASSERT_GT(length, format.rate * 59);
        const int64_t second = format.rate;
        // The first seek far into the file, then back, on and off frame boundaries, near the
        // end and past it.
        for (const int64_t target : {40 * second, second + 7, int64_t{0}, int64_t{1152} * 300, length - 300,
                                     length + 5000}) {
            SCOPED_TRACE("frame " + std::to_string(target));
            counted.bytesRead = 0;
            ASSERT_EQ(stream.seek(target), 0);
            EXPECT_LT(counted.bytesRead, mostASeekReads);
            const int64_t at = target < length ? target : length;
            EXPECT_EQ(stream.position(), at);
            const int frames = static_cast<int>(std::min<int64_t>(2000, length - at));
            std::vector<int16_t> got(static_cast<size_t>(2000 * format.channels));
            ASSERT_EQ(stream.read(got.data(), 2000), frames);
            got.resize(static_cast<size_t>(frames * format.channels));
            const auto from = decoded.begin() + at * format.channels;
            EXPECT_EQ(got, std::vector<int16_t>(from, from + frames * format.channels));
        }
    }
}

}  // namespace
