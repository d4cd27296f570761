// Streaming MP3 decoding with libmpg123: an open file is decoded a block at a time into
// interleaved signed 16-bit samples at a chosen output rate and channel count (libmpg123
// resamples and mixes down or duplicates channels as needed). Only the current frame and the
// frame index (a file offset per few frames) are held in memory, never the decoded track.
#pragma once

#include "music/FileArrival.h"

#include <cstdint>
#include <cstdio>
#include <memory>

struct mpg123_handle_struct;

class Mp3Stream {
public:
    Mp3Stream() = default;
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Takes the file (closed by close() or the destructor, also when opening fails), reads its
    // first frame's header, then every frame header once for the frame index that seek() needs
    // (no decoding; the file must be seekable). Returns 0, or a sound error code: 10 when no
    // MP3 stream is found, 11 when the file cannot be read or indexed, 12 when memory runs out,
    // 15 for an output rate or channel count libmpg123 cannot give (channels must be 1 or 2).
    //
    // With an `arrival`, the file is still arriving (see FileArrival.h): no index is built (it
    // would read the whole file), frames are counted as their bytes come in, and the stream
    // only ever decodes what is in. Where its bytes have not come yet, a read gives silence
    // and the stream's position moves on as if it played, so that it comes in at the right
    // sample once they are there; a seek there waits the same way. When no more will come, the
    // stream ends where its bytes end.
    int open(FILE* file, int outputRate, int outputChannels, std::shared_ptr<const FileArrival> arrival = nullptr);
    // Goes back to the start of the file, decoding from now on at the given format; the frame
    // index is built again. Returns 0 or an error code as open().
    int restart(int outputRate, int outputChannels);
    // Decodes up to `frameCount` frames into `frames` and returns how many it wrote. Fewer than
    // asked means the stream has ended (its last frame, a read error or undecodable data);
    // every later call returns 0.
    int read(int16_t* frames, int frameCount);
    // Goes to output frame `frame`, exactly (through the frame index built by open, and
    // decoding is gapless, so the samples from there equal those of a read from the start); a
    // frame past the end goes to the end. Reads only a few frames around the target, never the
    // whole file: the sound layer seeks while the audio thread waits. Returns 0, 15 for a
    // negative frame or a stream that is not open, 11 when libmpg123 cannot go there (a read
    // error, or a restart that failed).
    int seek(int64_t frame);
    // The output frame the next read starts at; -1 when not open.
    int64_t position() const;
    void close();

    bool isOpen() const { return handle_ != nullptr; }
    bool ended() const { return ended_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // While arriving: the output frame the bytes in so far decode up to (with a margin for
    // what the decoder reads ahead); a whole file decodes to its end.
    int64_t decodableFrames();

private:
    int start(int outputRate, int outputChannels);
    int goTo(int64_t frame);
    void countArrivedFrames(int64_t most = INT64_MAX);  // reads the headers of at most `most` frames

    mpg123_handle_struct* handle_ = nullptr;
    FILE* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    bool ended_ = false;
    bool indexed_ = false;  // open at a format, and seekable (a whole file: with its frame index)

    // A file still arriving: its MPEG frames counted so far (their headers read up to
    // scanOffset_), and where a stream waiting for its bytes stands.
    std::shared_ptr<const FileArrival> arrival_;
    int64_t scanOffset_ = 0;
    int64_t scannedFrames_ = 0;
    int samplesPerFrame_ = 0;
    long trackRate_ = 0;
    bool scanStuck_ = false;  // a header it cannot read: nothing after it counts
    bool waiting_ = false;
    int64_t waitingAt_ = 0;
};
