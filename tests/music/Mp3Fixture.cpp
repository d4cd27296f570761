// MP3 fixtures: test signals, libmp3lame encoding, libmpg123 reference decoding.
#include "tests/music/Mp3Fixture.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double pi = 3.14159265358979323846;

// One sample of channel `c` at frame `i`.
int16_t signalAt(long i, int c, int rate) {
    // Time in seconds of frame i.
    const double t = static_cast<double>(i) / rate;
    const double f0 = c == 0 ? 220.0 : 330.0;
    // The instantaneous frequency is f0 + 80t, so channel 0 is at 300 Hz after one second.
    const double phase = 2 * pi * (f0 * t + 40.0 * t * t);  // sweep rising 80 Hz per second
    // The amplitude factor swings between 0.2 and 0.9 at 0.7 Hz, with the phase offset by the
    // channel index in radians.
    const double swell = 0.55 + 0.35 * std::sin(2 * pi * 0.7 * t + c);
    // The peak is 12000 * 0.9 = 10800, well inside the int16 range.
    return static_cast<int16_t>(std::lround(12000.0 * swell * std::sin(phase)));
}

// Deleters for unique_ptr, so that every early return below closes the encoder and the file.
struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Encodes the blocks `next` hands out until it returns an empty one.
template <typename Next>
bool encode(const std::string& path, int rate, int channels, int kbps, Next next) {
    std::unique_ptr<lame_global_flags, LameCloser> lame(lame_init());
    if (!lame) return false;
    lame_set_in_samplerate(lame.get(), rate);
    lame_set_out_samplerate(lame.get(), rate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_mode(lame.get(), channels == 1 ? MONO : STEREO);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 7);  // fast; the fixtures need no fine quality
    // lame_init_params must come after all the settings and before any encoding.
    if (lame_init_params(lame.get()) < 0) return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    std::vector<unsigned char> out;
    // The loop stops at the first empty block; if the first block is already empty, only the flush
    // output is written.
    for (std::vector<int16_t> block = next(); !block.empty(); block = next()) {
        const int frames = static_cast<int>(block.size()) / channels;
        // Sized by libmp3lame's worst case of 1.25 bytes per sample plus 7200; a block of 65536
        // frames gets 89120 bytes.
        out.resize(static_cast<size_t>(frames) * 5 / 4 + 7200);
        int made;
        // For mono, the one block is passed as both the left and the right input.
        if (channels == 1)
            made = lame_encode_buffer(lame.get(), block.data(), block.data(), frames, out.data(),
                                      static_cast<int>(out.size()));
        else
            made = lame_encode_buffer_interleaved(lame.get(), block.data(), frames, out.data(),
                                                  static_cast<int>(out.size()));
        if (made < 0) return false;
        // Write errors are not checked here but show up in the ferror call at the end.
        std::fwrite(out.data(), 1, static_cast<size_t>(made), file.get());
    }
    // The flush needs a buffer of at least 7200 bytes.
    out.resize(7200);
    const int made = lame_encode_flush(lame.get(), out.data(), static_cast<int>(out.size()));
    if (made < 0) return false;
    std::fwrite(out.data(), 1, static_cast<size_t>(made), file.get());
    return std::ferror(file.get()) == 0;
}

}  // namespace

std::vector<int16_t> makeTestSignal(int rate, int channels, double seconds) {
    const long frames = std::lround(seconds * rate);
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i * channels + c)] = signalAt(i, c, rate);
    return samples;
}

bool writeMp3(const std::string& path, const std::vector<int16_t>& samples, int rate,
              int channels, int kbps) {
    // Hands out the whole sample vector once and then an empty block, which ends the encode loop.
    bool given = false;
    return encode(path, rate, channels, kbps, [&] {
        if (given) return std::vector<int16_t>();
        given = true;
        return samples;
    });
}

bool writeTestMp3(const std::string& path, int rate, int channels, double seconds, int kbps) {
    const long frames = std::lround(seconds * rate);
    long done = 0;
    return encode(path, rate, channels, kbps, [&] {
        // Blocks hold at most 65536 frames: 60 s at 44100 Hz is 2646000 frames, giving 40 full
        // blocks and then one of 24560; after that, count is 0 and the empty block ends the loop.
        const long count = std::min(frames - done, 65536L);
        std::vector<int16_t> block(static_cast<size_t>(count * channels));
        for (long i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(i * channels + c)] = signalAt(done + i, c, rate);
        done += count;
        return block;
    });
}

std::vector<int16_t> decodeMp3(const std::string& path, int rate, int channels) {
    std::vector<int16_t> samples;
    mpg123_init();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return samples;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clearing every accepted format first means the decoder may only output the one rate, channel
    // layout and 16-bit encoding set next.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels == 2 ? MPG123_STEREO : MPG123_MONO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        unsigned char buffer[16384];
        for (;;) {
            size_t done = 0;
            const int status = mpg123_read(handle, buffer, sizeof buffer, &done);
            const int16_t* decoded = reinterpret_cast<const int16_t*>(buffer);
            // done is in bytes, so it is halved to count samples; the data from the final read is
            // kept as well.
            samples.insert(samples.end(), decoded, decoded + done / sizeof(int16_t));
            // Reading ends on MPG123_DONE or an error, while a format change carries on.
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return samples;
}
