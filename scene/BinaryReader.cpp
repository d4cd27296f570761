// Checked little-endian reads and the readers' diagnostic lines.
#include "scene/BinaryReader.h"

#include <cerrno>
#include <cstring>

const char* const unexpectedEndText = "Unexpected end of file";
const char* const corruptedFileText = "Corrupted file";

// perror's layout, with one difference: a text that already ends in a line break gets the
// description before that break, so every diagnostic stays one line. errno is left holding
// errorNumber for a follow-up line that reports the same cause.
void reportError(const char* text, int errorNumber) {
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') --length;
    if (length > 0) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(length), text, std::strerror(errorNumber));
    } else {
        std::fprintf(stderr, "%s\n", std::strerror(errorNumber));
    }
    errno = errorNumber;
}

void reportUnexpectedEnd(FILE* file) {
    reportError(unexpectedEndText, file && std::ferror(file) && errno != 0 ? errno : EIO);
}

void reportCorrupted() { reportError(corruptedFileText, EINVAL); }

bool BinaryReader::bytes(void* out, size_t size) {
    return std::fread(out, 1, size, file_) == size;
}

bool BinaryReader::u8(uint8_t& out) { return bytes(&out, 1); }

bool BinaryReader::i8(int8_t& out) {
    uint8_t b;
    if (!u8(b)) return false;
    out = static_cast<int8_t>(b);
    return true;
}

bool BinaryReader::i16(int16_t& out) {
    uint8_t b[2];
    if (!bytes(b, 2)) return false;
    out = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

bool BinaryReader::f32(float& out) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    std::memcpy(&out, &u, sizeof out);
    return true;
}

bool BinaryReader::vec3(Vector3& out) { return f32(out.x) && f32(out.y) && f32(out.z); }

BinaryReader::StringStatus BinaryReader::string(char* out, size_t maxLength, size_t& length) {
    length = 0;
    for (;;) {
        const int c = std::fgetc(file_);
        if (c == EOF) {
            out[length] = '\0';
            return StringStatus::endOfFile;
        }
        if (c == 0) {
            out[length] = '\0';
            return StringStatus::ok;
        }
        if (length == maxLength) {
            out[length] = '\0';
            return StringStatus::tooLong;
        }
        out[length++] = static_cast<char>(c);
    }
}
