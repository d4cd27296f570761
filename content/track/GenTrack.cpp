// Renders the soundtrack, masters it to the target loudness without clipping and encodes it
// as MP3 with libmp3lame.
#include "content/track/Song.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Integrated loudness target in LUFS; main gains the mix towards it on each of its three passes.
const double kTargetLufs = -14.0;
const float kCeiling = 0.84f;  // -1.5 dBFS, room for the encoder's overshoot

// Prints help to the given stream and returns the exit code: 0 when help was asked for on stdout,
// 2 for a usage error on stderr.
int usage(FILE* out) {
    std::fprintf(out,
                 "usage: vesperine_gen_track OUTPUT.mp3 [--wav OUTPUT.wav]\n"
                 "Renders the demo's soundtrack with its own synthesizer (105 BPM, 44.1 kHz stereo),\n"
                 "masters it to %.0f LUFS integrated with peaks below %.1f dBFS, and encodes it with\n"
                 "libmp3lame. --wav also writes the mastered mix as 16-bit PCM.\n",
                 kTargetLufs, 20 * std::log10(kCeiling));
    return out == stdout ? 0 : 2;
}

// Writes a canonical 44-byte-header RIFF/WAVE file of interleaved little-endian 16-bit stereo PCM
// at synth::kSampleRate.
bool writeWav(const synth::Stereo& mix, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    auto u32 = [&](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto u16 = [&](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    // Each frame is two channels of two bytes, so 4 bytes per frame; the RIFF size adds the 36
    // header bytes that follow it.
    uint32_t dataBytes = uint32_t(mix.frames() * 4);
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // fmt chunk: size 16, format 1 (PCM), 2 channels, byte rate of rate×4, block align 4, 16 bits
    // per sample.
    u32(16);
    u16(1);
    u16(2);
    u32(synth::kSampleRate);
    u32(synth::kSampleRate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    for (size_t i = 0; i < mix.frames(); ++i) {
        u16(uint16_t(int16_t(std::lround(mix.left[i] * 32767.0f))));
        u16(uint16_t(int16_t(std::lround(mix.right[i] * 32767.0f))));
    }
    // fclose is checked because buffered writes can fail only when flushed.
    bool ok = std::fclose(file) == 0;
    if (!ok) std::perror(path.c_str());
    return ok;
}

bool writeMp3(const synth::Stereo& mix, const std::string& path) {
    lame_global_flags* lame = lame_init();
    if (!lame) {
        std::fprintf(stderr, "vesperine_gen_track: lame_init failed\n");
        return false;
    }
    lame_set_in_samplerate(lame, synth::kSampleRate);
    lame_set_out_samplerate(lame, synth::kSampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 0);  // no header frame: the file is plain CBR frames
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "vesperine_gen_track: lame_init_params failed\n");
        lame_close(lame);
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        lame_close(lame);
        return false;
    }
    const size_t chunk = 8192;
    // LAME's worst-case output size is 1.25 × samples + 7200 bytes, so one 8192-frame chunk needs
    // at most 17440 bytes; this also covers the flush, which needs 7200.
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    bool ok = true;
    for (size_t at = 0; at < mix.frames() && ok; at += chunk) {
        // The last chunk takes only the remaining frames, e.g. 10000 frames encode as 8192 then
        // 1808.
        int n = int(std::min(chunk, mix.frames() - at));
        int bytes = lame_encode_buffer_ieee_float(lame, &mix.left[at], &mix.right[at], n, buffer.data(), int(buffer.size()));
        // The loop stops at the first encoder or write failure, and the flush is skipped after
        // one.
        ok = bytes >= 0 && std::fwrite(buffer.data(), 1, size_t(bytes), file) == size_t(bytes);
    }
    if (ok) {
        int bytes = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
        ok = bytes >= 0 && std::fwrite(buffer.data(), 1, size_t(bytes), file) == size_t(bytes);
    }
    lame_close(lame);
    // The file is closed even after a failure, and a close error also fails the write.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::fprintf(stderr, "vesperine_gen_track: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return usage(stdout);
    std::string mp3, wav;
    for (int i = 1; i < argc; ++i) {
        // --wav without a following argument, an unknown option, or a second positional argument
        // all end in the usage error.
        if (!std::strcmp(argv[i], "--wav") && i + 1 < argc)
            wav = argv[++i];
        else if (argv[i][0] != '-' && mp3.empty())
            mp3 = argv[i];
        else
            return usage(stderr);
    }
    if (mp3.empty()) return usage(stderr);

    synth::Stereo mix = song::render();
    // Gain to the target, limit, and correct once more for what the limiter took away.
    for (int pass = 0; pass < 3; ++pass) {
        double loudness = synth::integratedLoudness(mix);
        // The gain is the dB gap to the target as a linear factor: measured -20 LUFS gives +6 dB,
        // ×10^(6/20) ≈ 2.0.
        mix.scale(float(std::pow(10.0, (kTargetLufs - loudness) / 20)));
        // Limiting lowers the loudness again, which the next pass measures and corrects.
        synth::limit(mix, kCeiling);
    }
    // The printed loudness is measured after the last limit, so it can sit slightly below the
    // target.
    std::printf("soundtrack: %.1f s, %.2f LUFS integrated, peak %.2f dBFS\n",
                double(mix.frames()) / synth::kSampleRate, synth::integratedLoudness(mix),
                20 * std::log10(double(synth::peak(mix))));
    // The WAV is written first; if it fails, no MP3 is written.
    if (!wav.empty() && !writeWav(mix, wav)) return 1;
    return writeMp3(mix, mp3) ? 0 : 1;
}
