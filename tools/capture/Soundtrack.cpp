// Soundtrack length through libmpg123.
#include "tools/capture/Soundtrack.h"

#include <mpg123.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

double soundtrackSeconds(const std::string& path, std::string* error) {
    // The library's own reasons for a file it cannot open are vaguer than the C library's.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        *error = std::strerror(errno);
        return -1.0;
    }
    mpg123_init();  // needed by older libmpg123, harmless on newer ones
    int status = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &status);
    if (!handle) {
        *error = mpg123_plain_strerror(status);
        return -1.0;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);  // the caller reports
    double seconds = -1.0;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(handle, path.c_str()) != MPG123_OK ||
        mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
        mpg123_scan(handle) != MPG123_OK) {
        *error = mpg123_strerror(handle);
    } else {
        const off_t samples = mpg123_length(handle);
        if (samples <= 0 || rate <= 0)
            *error = "no audio in it";
        else
            seconds = static_cast<double>(samples) / static_cast<double>(rate);
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return seconds;
}
