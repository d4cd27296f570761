// Streaming MP3 decoding over a C file with libmpg123.
#include "music/Mp3Stream.h"

#include "music/SoundLayer.h"

#include <mpg123.h>

#include <cerrno>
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
}

int Mp3Stream::open(FILE* file, int outputRate, int outputChannels) {
    close();
    file_ = file;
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
    if (outputChannels != 1 && outputChannels != 2) return SOUND_ERR_INVALID_PARAM;
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, outputRate, outputChannels == 2 ? MPG123_STEREO : MPG123_MONO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK)
        return SOUND_ERR_INVALID_PARAM;
    if (mpg123_open_handle(handle_, file_) != MPG123_OK) return SOUND_ERR_FILE_BAD;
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
    // buffer). The scan reads headers only and leaves the stream at its start.
    std::clearerr(file_);
    if (mpg123_scan(handle_) != MPG123_OK) {
        mpg123_close(handle_);
        return SOUND_ERR_FILE_BAD;
    }
    indexed_ = true;
    rate_ = outputRate;
    channels_ = outputChannels;
    ended_ = false;
    return 0;
}

int Mp3Stream::read(int16_t* frames, int frameCount) {
    if (ended_ || !handle_ || frameCount <= 0) return 0;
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
    std::clearerr(file_);
    // Past the end is the end: the sound is over there, so the next read gives nothing.
    const off_t length = mpg123_length(handle_);
    if (length < 0) return SOUND_ERR_FILE_BAD;
    const off_t target = frame < static_cast<int64_t>(length) ? static_cast<off_t>(frame) : length;
    if (mpg123_seek(handle_, target, SEEK_SET) != target) return SOUND_ERR_FILE_BAD;
    ended_ = false;
    return 0;
}

int64_t Mp3Stream::position() const {
    if (!handle_) return -1;
    const off_t at = mpg123_tell(handle_);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}
