// The ffmpeg pipe of the capture tool.
#include "tools/capture/VideoEncoder.h"

#include "tools/common/ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Tries PATH's colon-separated entries in order and returns the first that is a regular file the
// user may execute; an empty entry, from "a::b" or a leading or trailing colon, stands for the
// current directory.
std::string findOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    std::size_t begin = 0;
    // The `<=` lets the entry after a trailing colon be tried: with "/bin:", after "/bin" begin is
    // 5, equal to the size, which gives an empty entry; begin then becomes 6 and the loop ends.
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return {};
}

VideoEncoder::~VideoEncoder() { abandon(); }

bool VideoEncoder::open(const VideoSettings& settings, std::string* error) {
    settings_ = settings;
    // ffmpeg writes only to this name; finish renames it to outputPath, so a file already there
    // stays as it was until ffmpeg has succeeded.
    partialPath_ = settings.outputPath + ".partial";
    // rgb24 is three bytes a pixel: 1920x1080 makes 6,220,800 bytes, the amount writeFrame sends
    // for every frame.
    frameBytes_ = static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height) * 3;

    char size[32], rate[16], start[32], duration[32];
    std::snprintf(size, sizeof size, "%dx%d", settings.width, settings.height);
    std::snprintf(rate, sizeof rate, "%d", settings.fps);
    // The -ss and -t before the second -i apply to the soundtrack input, cutting it to the span
    // the frames cover; the two -map options take video from the pipe and audio from that file.
    std::snprintf(start, sizeof start, "%.6f", settings.audioStart);
    std::snprintf(duration, sizeof duration, "%.6f", settings.duration);
    const std::vector<std::string> args = {
        settings.ffmpeg, "-hide_banner", "-nostats", "-loglevel", "error", "-y",
        // the frames, from the pipe
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate", rate,
        "-i", "pipe:0",
        // the part of the soundtrack that goes with them
        "-ss", start, "-t", duration, "-i", settings.audioPath,
        "-map", "0:v:0", "-map", "1:a:0",
        "-c:v", "libx264", "-preset", settings.preset, "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart",
        "-f", "mp4", partialPath_};
    // The tool ignores SIGPIPE to see a stopped ffmpeg as a write error; ffmpeg gets the default.
    const int failed = startPiped(args, PipeTo::childInput, &child_, &pipe_);
    if (failed != 0) {
        // With child_ at -1, finish reports that no video is being made and abandon has no process
        // to stop.
        child_ = -1;
        *error = "can't start " + settings.ffmpeg + ": " + std::strerror(failed);
        return false;
    }
    return true;
}

bool VideoEncoder::writeFrame(const uint8_t* rgb, std::string* error) {
    std::size_t done = 0;
    // write can take fewer bytes than asked while the pipe is full, so it is repeated until the
    // whole frame has gone; a call cut short by a signal is simply retried.
    while (done < frameBytes_) {
        const ssize_t n = write(pipe_, rgb + done, frameBytes_ - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EPIPE: ffmpeg has stopped reading; its own message is already on standard error.
            *error = std::string("ffmpeg stopped taking frames (") + std::strerror(errno) + ")";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool VideoEncoder::waitForEncoder(std::string* error) {
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // child_ is reset whether or not the wait worked, so the same process is never waited for
    // twice.
    child_ = -1;
    if (waited < 0) {
        *error = std::string("lost track of ffmpeg: ") + std::strerror(errno);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    char text[96];
    if (WIFEXITED(status))
        std::snprintf(text, sizeof text, "ffmpeg failed with exit status %d", WEXITSTATUS(status));
    else
        std::snprintf(text, sizeof text, "ffmpeg ended by signal %d", WTERMSIG(status));
    *error = text;
    return false;
}

bool VideoEncoder::finish(std::string* error) {
    if (child_ < 0) {
        *error = "no video is being made";
        return false;
    }
    // Closing the pipe ends ffmpeg's input; without it ffmpeg would keep waiting for frames and
    // waitpid would never return.
    close(pipe_);
    pipe_ = -1;
    bool ok = waitForEncoder(error);
    if (ok && std::rename(partialPath_.c_str(), settings_.outputPath.c_str()) != 0) {
        *error = "can't put the video in place as " + settings_.outputPath + ": " + std::strerror(errno);
        ok = false;
    }
    // On any failure, of ffmpeg or of the rename, the partial file is removed.
    if (!ok) std::remove(partialPath_.c_str());
    return ok;
}

void VideoEncoder::abandon() {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    // Only a process not yet waited for is stopped; after finish or a failed open, only the pipe
    // is closed here.
    if (child_ > 0) {
        kill(child_, SIGTERM);
        std::string ignored;
        waitForEncoder(&ignored);
        std::remove(partialPath_.c_str());
    }
}
