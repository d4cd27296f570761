// The length of the soundtrack, which is where a capture ends unless told otherwise.
#pragma once

#include <string>

// Seconds of audio in the MP3 file at `path` (a real path, not a data path), found by scanning
// the whole stream. Negative with a reason in `error` when the file cannot be read as MP3.
double soundtrackSeconds(const std::string& path, std::string* error);
