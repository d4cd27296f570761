// PNG output of captured pictures (libpng), written so that a failure never leaves a broken
// or half-written file where a good one was.
#pragma once

#include <cstdint>
#include <string>

// Writes an 8-bit RGB picture (top row first, rows tightly packed) to `path`. The file appears
// under its name only once it is complete: it is written beside it and renamed. `level` is the
// zlib compression level, 0 to 9. False with a reason in `error` on any failure.
bool writePng(const std::string& path, const uint8_t* rgb, int width, int height, int level,
              std::string* error);
