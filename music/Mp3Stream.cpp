// Streaming MP3 decoding over a C file with libmpg123.
#include "music/Mp3Stream.h"

#include "music/SoundLayer.h"

#include <mpg123.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/types.h>

namespace {

// libmpg123 reads through these so the file can be any C stream (a data file, or memory).
ssize_t readFile(void* handle, void* buffer, size_t size) {
    FILE* file = static_cast<FILE*>(handle);
    const size_t got = std::fread(buffer, 1, size, file);
    if (got == 0 && std::ferror(file)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(got);
}

off_t seekFile(void* handle, off_t offset, int whence) {
    FILE* file = static_cast<FILE*>(handle);
    if (fseeko(file, offset, whence) != 0) return -1;
    return ftello(file);
}

// An MPEG audio frame's header: its length in bytes, its samples and its sampling rate.
struct FrameHeader {
    int bytes = 0;
    int samples = 0;
    long rate = 0;
};

// Reads the header at `h` (4 bytes); false for anything that is not a frame libmpg123 would
// decode with a known length (free format included).
bool readFrameHeader(const unsigned char* h, FrameHeader* frame) {
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return false;
    const int version = (h[1] >> 3) & 3;  // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    const int layer = 3 - ((h[1] >> 1) & 3);  // 0: layer I, 1: II, 2: III (3: reserved)
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 3 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    static const short kilobits[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const long mpeg1Rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const long bitrate = 1000L * kilobits[mpeg1 ? 0 : 1][layer][bitrateIndex];
    frame->rate = mpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 0) {
        frame->bytes = static_cast<int>((12 * bitrate / frame->rate + padding) * 4);
        frame->samples = 384;
    } else if (layer == 1 || mpeg1) {
        frame->bytes = static_cast<int>(144 * bitrate / frame->rate + padding);
        frame->samples = 1152;
    } else {
        frame->bytes = static_cast<int>(72 * bitrate / frame->rate + padding);
        frame->samples = 576;
    }
    return true;
}

bool libraryReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

}  // namespace

Mp3Stream::~Mp3Stream() { close(); }

void Mp3Stream::close() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    rate_ = channels_ = 0;
    ended_ = true;
    indexed_ = false;
    arrival_.reset();
    waiting_ = false;
}

int Mp3Stream::open(FILE* file, int outputRate, int outputChannels, std::shared_ptr<const FileArrival> arrival) {
    close();
    file_ = file;
    arrival_ = std::move(arrival);
    if (!file_) return SOUND_ERR_INVALID_PARAM;
    if (!libraryReady()) {
        close();
        return SOUND_ERR_MEMORY;
    }
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_) {
        close();
        return SOUND_ERR_MEMORY;
    }
    // No chatter on standard error: failures come back as codes. Gapless: the encoder's delay
    // and padding are cut, so sample n is the same sample whether read or sought to.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // A file still arriving has no end to look at yet (for its size and an ID3v1 tag): its
    // size is given, and whatever lies at its end now is not its end.
    if (arrival_) mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_NO_PEEK_END, 0.0);
    if (mpg123_replace_reader_handle(handle_, readFile, seekFile, nullptr) != MPG123_OK) {
        close();
        return SOUND_ERR_MEMORY;
    }
    const int status = start(outputRate, outputChannels);
    if (status != 0) close();
    return status;
}

int Mp3Stream::restart(int outputRate, int outputChannels) {
    if (!handle_ || !file_) return SOUND_ERR_INVALID_PARAM;
    mpg123_close(handle_);
    std::clearerr(file_);
    if (fseeko(file_, 0, SEEK_SET) != 0) return SOUND_ERR_FILE_BAD;
    return start(outputRate, outputChannels);
}

int Mp3Stream::start(int outputRate, int outputChannels) {
    ended_ = true;
    indexed_ = false;
    waiting_ = false;
    scanOffset_ = scannedFrames_ = 0;
    samplesPerFrame_ = 0;
    trackRate_ = 0;
    scanStuck_ = false;
    if (outputChannels != 1 && outputChannels != 2) return SOUND_ERR_INVALID_PARAM;
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, outputRate, outputChannels == 2 ? MPG123_STEREO : MPG123_MONO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK)
        return SOUND_ERR_INVALID_PARAM;
    if (mpg123_open_handle(handle_, file_) != MPG123_OK) return SOUND_ERR_FILE_BAD;
    // A file still arriving is shorter on disk than it will be.
    if (arrival_) mpg123_set_filesize(handle_, static_cast<off_t>(arrival_->total));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
        const bool unreadable = std::ferror(file_) != 0;
        mpg123_close(handle_);
        return unreadable ? SOUND_ERR_FILE_BAD : SOUND_ERR_FILE_FORMAT;
    }
    if (rate != outputRate || channels != outputChannels || encoding != MPG123_ENC_SIGNED_16) {
        mpg123_close(handle_);
        return SOUND_ERR_INVALID_PARAM;
    }
    // The frame index, now: a seek made later runs while the audio thread waits for it, and a
    // scan reads the whole file (tens of milliseconds on the web, longer than an audio
    // buffer). The scan reads headers only and leaves the stream at its start. A file still
    // arriving has its frames counted as they come instead.
    std::clearerr(file_);
    if (!arrival_ && mpg123_scan(handle_) != MPG123_OK) {
        mpg123_close(handle_);
        return SOUND_ERR_FILE_BAD;
    }
    indexed_ = true;
    rate_ = outputRate;
    channels_ = outputChannels;
    ended_ = false;
    return 0;
}

void Mp3Stream::countArrivedFrames(int64_t most) {
    const int64_t arrived = arrival_->arrived.load();
    if (scanStuck_ || scanOffset_ + 10 > arrived) return;
    const off_t resume = ftello(file_);
    unsigned char h[10];
    for (int64_t counted = 0; counted < most && scanOffset_ + 10 <= arrived; ++counted) {
        if (fseeko(file_, static_cast<off_t>(scanOffset_), SEEK_SET) != 0 || std::fread(h, 1, sizeof h, file_) != sizeof h)
            break;
        if (scanOffset_ == 0 && std::memcmp(h, "ID3", 3) == 0) {  // an ID3v2 tag before the first frame
            scanOffset_ = 10 + ((h[6] & 0x7f) << 21 | (h[7] & 0x7f) << 14 | (h[8] & 0x7f) << 7 | (h[9] & 0x7f)) +
                          ((h[5] & 0x10) ? 10 : 0);
            continue;
        }
        FrameHeader frame;
        if (!readFrameHeader(h, &frame)) {
            scanStuck_ = true;  // a tag at the end, or bytes libmpg123 would not decode either
            break;
        }
        if (scanOffset_ + frame.bytes > arrived) break;
        scanOffset_ += frame.bytes;
        ++scannedFrames_;
        samplesPerFrame_ = frame.samples;
        trackRate_ = frame.rate;
    }
    std::clearerr(file_);
    fseeko(file_, resume, SEEK_SET);
}

int64_t Mp3Stream::decodableFrames() {
    if (!handle_) return 0;
    if (!arrival_ || arrival_->whole()) return INT64_MAX;
    countArrivedFrames();
    // The decoder reads the header after the frame it decodes, and a layer III frame may take
    // bytes from the frames before it: a margin of two frames.
    const int64_t frames = scannedFrames_ - 2;
    if (frames <= 0 || trackRate_ <= 0) return 0;
    return frames * samplesPerFrame_ * rate_ / trackRate_;
}

int Mp3Stream::read(int16_t* frames, int frameCount) {
    if (ended_ || !handle_ || frameCount <= 0) return 0;
    if (arrival_) {
        // A few frames more each time, so that the count is whole soon after the file is
        // (a seek to the end needs it) without a long count in any one read.
        countArrivedFrames(64);
        const int64_t at = waiting_ ? waitingAt_ : position();
        const int64_t ready = decodableFrames();
        if (at + frameCount > ready && !arrival_->failed) {
            // Not in yet: silence, and the position moves on as if it played.
            std::memset(frames, 0, sizeof(int16_t) * static_cast<size_t>(channels_) * static_cast<size_t>(frameCount));
            waiting_ = true;
            waitingAt_ = at + frameCount;
            return frameCount;
        }
        if (at + frameCount > ready) {
            // No more will come: what is in plays, then the stream ends.
            if (at >= ready) {
                ended_ = true;
                return 0;
            }
            frameCount = static_cast<int>(ready - at);
        }
        if (waiting_) {
            waiting_ = false;
            if (goTo(at) != 0) {
                ended_ = true;
                return 0;
            }
        }
    }
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels_);
    unsigned char* out = reinterpret_cast<unsigned char*>(frames);
    const size_t wanted = frameBytes * static_cast<size_t>(frameCount);
    size_t have = 0;
    int idle = 0;  // reads in a row that gave nothing
    // Samples a read could not take stay in libmpg123's buffer for the next one, so only whole
    // frames are ever asked for and counted.
    while (have < wanted) {
        size_t done = 0;
        const int status = mpg123_read(handle_, out + have, wanted - have, &done);
        have += done;
        if (status == MPG123_OK || status == MPG123_NEW_FORMAT) {
            idle = done == 0 ? idle + 1 : 0;
            if (idle > 64) {
                ended_ = true;  // no progress: treat it as the end rather than spin
                break;
            }
            continue;
        }
        ended_ = true;  // MPG123_DONE, a read error or data it cannot decode
        break;
    }
    return static_cast<int>(have / frameBytes);
}

int Mp3Stream::seek(int64_t frame) {
    if (!handle_ || !file_ || frame < 0) return SOUND_ERR_INVALID_PARAM;
    if (!indexed_) return SOUND_ERR_FILE_BAD;  // a restart failed: nothing is open to seek in
    if (arrival_ && frame >= decodableFrames() && !arrival_->failed) {
        // Its bytes are not in yet: the stream waits there (see read).
        waiting_ = true;
        waitingAt_ = frame;
        ended_ = false;
        return 0;
    }
    waiting_ = false;
    const int status = goTo(frame);
    if (status == 0) ended_ = false;
    return status;
}

int Mp3Stream::goTo(int64_t frame) {
    std::clearerr(file_);
    // Past the end is the end: the sound is over there, so the next read gives nothing. A file
    // that arrived has no index: its length is its frames, counted.
    off_t length = 0;
    if (arrival_) {
        countArrivedFrames();
        length = trackRate_ > 0 ? static_cast<off_t>(scannedFrames_ * samplesPerFrame_ * rate_ / trackRate_) : 0;
    } else {
        length = mpg123_length(handle_);
    }
    if (length < 0) return SOUND_ERR_FILE_BAD;
    const off_t target = frame < static_cast<int64_t>(length) ? static_cast<off_t>(frame) : length;
    if (mpg123_seek(handle_, target, SEEK_SET) != target) return SOUND_ERR_FILE_BAD;
    return 0;
}

int64_t Mp3Stream::position() const {
    if (!handle_) return -1;
    if (waiting_) return waitingAt_;
    const off_t at = mpg123_tell(handle_);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}
