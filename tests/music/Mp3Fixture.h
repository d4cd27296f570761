// Test signals, MP3 files encoded from them with libmp3lame, and an independent reference
// decode with libmpg123, for the tests, the fuzz seeds and the memory benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Interleaved 16-bit samples of a deterministic, never-repeating signal (a rising sweep under
// a slow swell, a different one per channel), so any shift, gap or repeat shows.
std::vector<int16_t> makeTestSignal(int rate, int channels, double seconds);

// Encodes interleaved samples to an MP3 file at `kbps` (constant bit rate). False on failure.
bool writeMp3(const std::string& path, const std::vector<int16_t>& samples, int rate,
              int channels, int kbps = 128);

// Writes `seconds` of the test signal as an MP3 file, encoded a block at a time (for long
// tracks without a long signal in memory). False on failure.
bool writeTestMp3(const std::string& path, int rate, int channels, double seconds, int kbps = 128);

// Decodes a whole MP3 file with libmpg123 at the given output rate and channel count, the way
// a player should hear it. Empty when the file cannot be decoded.
std::vector<int16_t> decodeMp3(const std::string& path, int rate, int channels);
