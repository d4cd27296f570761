// The MP3 stream's seeks, read through a file that counts the bytes taken from it: every seek,
// the first one too, goes through the frame index built at open and reads a few frames around
// its target, never the whole file (the sound layer seeks while the audio thread waits), and
// lands on the exact sample.
#include "music/FileArrival.h"
#include "music/Mp3Stream.h"
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A C stream over a real file that counts the bytes read from it, and the furthest byte read.
struct CountedFile {
    FILE* file = nullptr;
    long bytesRead = 0;
    long furthest = 0;
};

ssize_t countedRead(void* cookie, char* buffer, size_t size) {
    CountedFile* counted = static_cast<CountedFile*>(cookie);
    const size_t got = std::fread(buffer, 1, size, counted->file);
    counted->bytesRead += static_cast<long>(got);
    counted->furthest = std::max(counted->furthest, static_cast<long>(ftello(counted->file)));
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

// A file that arrives while it plays (the web page streams the soundtrack): the stream decodes
// only bytes that are in (the C library's read-ahead aside, which stays within its buffer);
// where they are not, it gives silence and its position moves on as if it played, and once they
// are in it plays on at the sample it has reached, as if it had played all along. A seek past
// what is in waits the same way. A download that fails ends the stream where its bytes end.
TEST(Mp3Stream, AFileStillArrivingPlaysWhatIsInAndComesInAtTheRightSample) {
    TempDir dir;
    const std::string path = dir.file("track.mp3");
    ASSERT_TRUE(writeTestMp3(path, 44100, 2, 12.0));
    const long size = fileSize(path);
    const std::vector<int16_t> decoded = decodeMp3(path, 44100, 2);
    const int64_t length = static_cast<int64_t>(decoded.size()) / 2;
    const long bytesPerSecond = 128000 / 8;
    constexpr long libraryBuffer = 64 * 1024;  // what stdio and libmpg123 may read ahead

    // Reads `frames` frames in blocks of 1024, as the mixer does; what they gave, and whether
    // the stream ended.
    struct Heard {
        std::vector<int16_t> samples;
        bool ended = false;
    };
    const auto listen = [](Mp3Stream& stream, int64_t frames) {
        Heard heard;
        std::vector<int16_t> block(2048);
        for (int64_t done = 0; done < frames;) {
            const int asked = static_cast<int>(std::min<int64_t>(1024, frames - done));
            const int got = stream.read(block.data(), asked);
            heard.samples.insert(heard.samples.end(), block.begin(), block.begin() + 2 * got);
            done += got;
            if (got < asked) {
                heard.ended = true;
                break;
            }
        }
        return heard;
    };
    const auto played = [&](int64_t from, int64_t frames) {
        return std::vector<int16_t>(decoded.begin() + 2 * from, decoded.begin() + 2 * (from + frames));
    };
    const auto silent = [](const std::vector<int16_t>& samples) {
        return std::all_of(samples.begin(), samples.end(), [](int16_t v) { return v == 0; });
    };

    struct Case {
        const char* name;
        double inAtOpen;     // seconds of bytes in when it opens
        double seekTo;       // a seek first (seconds; -1: none)
        bool failsThen;      // the download fails at that point
    } cases[] = {
        {"plays the first seconds, waits, then comes in at its sample", 3.0, -1, false},
        {"a seek past what is in waits there", 3.0, 8.0, false},
        {"a failed download ends the stream where its bytes end", 3.0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto arrival = std::make_shared<FileArrival>(size);
        arrival->arrived = static_cast<int64_t>(c.inAtOpen * bytesPerSecond);
        CountedFile counted;
        Mp3Stream stream;
        ASSERT_EQ(stream.open(openCounted(path, &counted), 44100, 2, arrival), 0);
        EXPECT_LT(counted.furthest, arrival->arrived + libraryBuffer) << "opening read far past what is in";
        const int64_t ready = stream.decodableFrames();
        EXPECT_GT(ready, static_cast<int64_t>((c.inAtOpen - 0.2) * 44100));
        EXPECT_LE(ready, static_cast<int64_t>(c.inAtOpen * 44100));

        int64_t at = 0;
        if (c.seekTo >= 0) {
            at = static_cast<int64_t>(c.seekTo * 44100);
            ASSERT_EQ(stream.seek(at), 0);
            EXPECT_EQ(stream.position(), at);
        } else {
            // What is in plays as the file does.
            const Heard first = listen(stream, ready);
            ASSERT_FALSE(first.ended);
            EXPECT_EQ(first.samples, played(0, ready));
            at = ready;
        }
        if (c.failsThen) {
            arrival->failed = true;
            const Heard rest = listen(stream, 44100);
            EXPECT_TRUE(rest.ended);
            EXPECT_TRUE(rest.samples.empty());
            EXPECT_LT(counted.furthest, arrival->arrived + libraryBuffer);
            continue;
        }
        // Two seconds with nothing more in: silence, and the stream moves on.
        const Heard waiting = listen(stream, 2 * 44100);
        ASSERT_FALSE(waiting.ended);
        EXPECT_TRUE(silent(waiting.samples));
        at += 2 * 44100;
        EXPECT_EQ(stream.position(), at);
        EXPECT_LT(counted.furthest, arrival->arrived + libraryBuffer) << "decoded bytes that are not in";

        // The rest comes: the stream plays on from the sample it has reached.
        arrival->arrived = size;
        const Heard after = listen(stream, 44100);
        ASSERT_FALSE(after.ended);
        EXPECT_EQ(after.samples, played(at, 44100));
        EXPECT_EQ(stream.position(), at + 44100);
        ASSERT_LT(at + 44100, length);
    }
}

}  // namespace
