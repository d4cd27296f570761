// Shared set-up of the gfx fuzzing harnesses: a scratch working folder, quiet standard
// streams for the code under test, and an offscreen GL context for the uploads.
#pragma once

#include <string>

namespace fuzzsupport {

// Adds -close_fd_mask=3 to the fuzzer's flags (the loaders write a diagnostic line for most
// inputs; libFuzzer and the sanitizers keep their own copy of standard error), makes a fresh
// scratch folder the working directory and creates `subfolder` in it.
void setUp(int* argc, char*** argv, const char* subfolder);

// Writes `size` bytes to `path` in the working directory, replacing what was there.
void writeFile(const std::string& path, const unsigned char* data, size_t size);

// Makes an offscreen GL context current (once); aborts when it cannot.
void makeGLCurrent();

}  // namespace fuzzsupport
