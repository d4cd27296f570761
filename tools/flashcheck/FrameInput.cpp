// PNG frames through libpng; video frames through ffprobe and ffmpeg run as child processes.
#include "tools/flashcheck/FrameInput.h"

#include "tools/common/ChildProcess.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// libpng error callback: stores the message in the string given as error pointer to
// png_create_read_struct, then jumps back to decode's setjmp, so it never returns.
void pngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Warnings are discarded so that libpng prints nothing and decoding goes on.
void pngWarning(png_structp, png_const_charp) {}

// libpng unwinds with longjmp: nothing with a destructor is created across the calls that may
// jump.
bool decode(FILE* file, std::vector<uint8_t>* rgb, int* width, int* height, std::string* error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, pngError, pngWarning);
    // Here *error stays empty, which readPngRgb reports as out of memory.
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when pngError jumps back; a failed info struct and a decoding error
    // end in the same cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // These transformations bring palette, grey, 16-bit and alpha images to 8-bit RGB, which the
    // rowbytes check after png_read_update_info confirms.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The 65535 limit keeps both dimensions representable as the int width and height handed back.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 3 || w > 65535 || h > 65535) {
        *error = "unsupported PNG layout";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The caller's buffer: a jump leaves no object of this frame undestroyed.
    rgb->resize(static_cast<std::size_t>(w) * h * 3);
    // An interlaced image needs every row read once per pass, each pass updating the same rows in
    // place until the last leaves the full image.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, rgb->data() + static_cast<std::size_t>(y) * w * 3, nullptr);
    // Reads the chunks after the image data; with no info struct they are discarded.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Starts `args` (found on PATH) with its standard output on a pipe that the caller reads.
bool spawnReading(const std::vector<std::string>& args, pid_t* child, int* readEnd,
                  std::string* error) {
    const int failed = startPiped(args, PipeTo::childOutput, child, readEnd);
    if (failed != 0)
        *error = "can't run " + args[0] + ": " + std::strerror(failed) +
                 (failed == ENOENT ? " (Debian package 'ffmpeg')" : "");
    return failed == 0;
}

// Reads until `bytes` are in or the pipe ends; returns how many came.
std::size_t readFully(int fd, uint8_t* to, std::size_t bytes) {
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(fd, to + got, bytes - got);
        // A read interrupted by a signal is retried; end of file or any other error stops with the
        // bytes so far, so a short count means the stream ended or failed.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool exitedCleanly(pid_t child) {
    int status = 0;
    // Reaps the child, retrying when a signal interrupts waitpid; true only for a normal exit with
    // status 0, so a child killed by a signal counts as a failure.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool endsWithPng(const std::string& name) {
    // Case-insensitive: "A.PNG" matches, a name of fewer than four characters never does.
    if (name.size() < 4) return false;
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".png";
}

}  // namespace

bool readPngRgb(const std::string& path, std::vector<uint8_t>* rgb, int* width, int* height,
                std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "can't read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string reason;
    const bool ok = decode(file, rgb, width, height, &reason);
    // The file is closed whether or not decoding succeeded; on failure *rgb may already have been
    // resized.
    std::fclose(file);
    if (!ok) *error = "can't read " + path + " as PNG: " + (reason.empty() ? "out of memory" : reason);
    return ok;
}

bool listPngFrames(const std::string& folder, std::vector<std::string>* paths, std::string* error) {
    paths->clear();
    std::error_code ec;
    // The error_code overloads keep iteration from throwing; a failed step, or a failed
    // is_regular_file check, sets ec and ends the loop with an error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (endsWithPng(name) && it->is_regular_file(ec)) paths->push_back(it->path().string());
    }
    if (ec) {
        *error = "can't read the folder " + folder + ": " + ec.message();
        return false;
    }
    // Sorting by full path gives frame order only when names sort lexically: frame10.png comes
    // before frame2.png, so numbers need zero padding.
    std::sort(paths->begin(), paths->end());
    return true;
}

bool probeVideo(const std::string& path, VideoFacts* facts, std::string* error) {
    pid_t child = -1;
    int fd = -1;
    // Asks for the first video stream's size and both frame rates as plain key=value lines.
    if (!spawnReading({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                       "stream=width,height,avg_frame_rate,r_frame_rate", "-of",
                       "default=noprint_wrappers=1", "--", path},
                      &child, &fd, error))
        return false;
    std::string text;
    char buffer[512];
    // Reads until end of file, retrying after signals; a read error keeps whatever arrived so far.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // ffprobe is reaped only after its output is drained, so it never waits on a full pipe.
    if (!exitedCleanly(child)) {
        *error = "ffprobe can't read " + path + " as a video";
        return false;
    }
    *facts = VideoFacts();
    double average = 0.0, nominal = 0.0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width") facts->width = std::atoi(value.c_str());
        if (key == "height") facts->height = std::atoi(value.c_str());
        if (key == "avg_frame_rate" || key == "r_frame_rate") {
            double num = 0.0, den = 0.0;
            // Rates come as fractions such as 30000/1001; a malformed value or a zero denominator
            // gives 0.
            const double rate = std::sscanf(value.c_str(), "%lf/%lf", &num, &den) == 2 && den > 0.0
                                    ? num / den : 0.0;
            (key == "avg_frame_rate" ? average : nominal) = rate;
        }
    }
    // The average rate is preferred; the nominal rate is used when the average is 0 or absent. fps
    // may still be 0 here, as only a missing size is an error.
    facts->fps = average > 0.0 ? average : nominal;
    if (facts->width <= 0 || facts->height <= 0) {
        *error = "no video stream in " + path;
        return false;
    }
    return true;
}

VideoFrames::~VideoFrames() { stop(); }

// Closing the pipe first makes a child still writing see a broken pipe; then it gets SIGTERM and
// is reaped without its status being looked at. Both handles are reset, so a second call does
// nothing.
void VideoFrames::stop() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    if (child_ > 0) {
        kill(child_, SIGTERM);
        exitedCleanly(child_);
    }
    child_ = -1;
}

bool VideoFrames::open(const std::string& path, int width, int height, std::string* error) {
    // One rgb24 frame: width and height must match the decoded stream, as probeVideo reports it,
    // or every read after the first is misaligned.
    frameBytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // Every decoded frame as it is: no frame is dropped or repeated to fit a rate.
    return spawnReading({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:v:0",
                         "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                        &child_, &pipe_, error);
}

// Fills rgb with exactly frameBytes_ bytes per call; a short read ends the stream and reaps
// ffmpeg. A clean end at a frame boundary returns false with an empty error; otherwise the error
// tells a failed ffmpeg from a last frame cut short.
bool VideoFrames::next(uint8_t* rgb, std::string* error) {
    error->clear();
    // Once the stream has ended, every later call returns false with an empty error.
    if (pipe_ < 0) return false;
    const std::size_t got = readFully(pipe_, rgb, frameBytes_);
    if (got == frameBytes_) return true;
    close(pipe_);
    pipe_ = -1;
    const bool clean = exitedCleanly(child_);
    child_ = -1;
    if (!clean) *error = "ffmpeg failed to decode the video";
    else if (got != 0) *error = "the video ended inside a frame";
    return false;
}
