// Checked little-endian reads from a data file, shared by the mesh and animation readers, and
// the perror-style diagnostic lines they write. Every read reports whether it got all its
// bytes, so a file that ends early stops a reader instead of leaving fields unset.
#pragma once

#include "math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Diagnostic texts for input outside the formats.
extern const char* const unexpectedEndText;  // "Unexpected end of file"
extern const char* const corruptedFileText;  // "Corrupted file"

// Writes "text: <description of errorNumber>\n" on standard error, as perror does, and leaves
// errno at errorNumber. A line break at the end of `text` is that line's end, not a second
// line: "bad file\n" gives "bad file: <description>\n".
void reportError(const char* text, int errorNumber);
// The line for a file that ended early: the stream's own error when it has one, else EIO.
void reportUnexpectedEnd(FILE* file);
// "Corrupted file" with EINVAL: a count, index or name outside the format.
void reportCorrupted();

// Closes a file on every return of the reader that opened it.
class FileCloser {
public:
    explicit FileCloser(FILE* f) : f_(f) {}
    ~FileCloser() { std::fclose(f_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    FILE* f_;
};

class BinaryReader {
public:
    explicit BinaryReader(FILE* file) : file_(file) {}

    // Each returns false, leaving `out` unspecified, when the file ends before the value.
    bool bytes(void* out, size_t size);
    bool u8(uint8_t& out);
    bool i8(int8_t& out);
    bool i16(int16_t& out);
    bool f32(float& out);
    bool vec3(Vector3& out);

    enum class StringStatus { ok, tooLong, endOfFile };
    // Reads a string up to and including its 0 byte into `out`, which holds maxLength + 1
    // bytes. Stops after maxLength + 1 bytes without a 0 byte (tooLong), so it never reads
    // more of the file than a valid name could occupy. `length` is the length without the 0.
    StringStatus string(char* out, size_t maxLength, size_t& length);

    FILE* file() const { return file_; }

private:
    FILE* file_;
};
