// Video output: raw frames piped into Debian's ffmpeg, which encodes H.264 and muxes in the
// soundtrack. The video appears under its name only when ffmpeg has finished it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// The full path of `program` found on PATH, or empty when it is not there.
std::string findOnPath(const char* program);

struct VideoSettings {
    std::string ffmpeg;       // the ffmpeg executable
    std::string outputPath;   // the .mp4 to make
    std::string audioPath;    // the soundtrack
    int width = 0, height = 0, fps = 60;
    std::string preset = "medium";  // x264's: how much time it spends finding the fewest bytes
    double audioStart = 0.0;  // seconds into the soundtrack where the video starts
    double duration = 0.0;    // seconds of soundtrack to take
};

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();  // an unfinished video is abandoned: ffmpeg is stopped, nothing is kept
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg. False with a reason in `error` when it cannot be started.
    bool open(const VideoSettings& settings, std::string* error);
    // Hands over one RGB frame (top row first). False when ffmpeg stopped taking frames.
    bool writeFrame(const uint8_t* rgb, std::string* error);
    // Ends the input, waits for ffmpeg and puts the video in place. False when ffmpeg failed;
    // then no file is left behind and an existing file of that name is untouched.
    bool finish(std::string* error);
    // Stops ffmpeg and removes the unfinished video.
    void abandon();

private:
    bool waitForEncoder(std::string* error);

    VideoSettings settings_;
    std::string partialPath_;
    pid_t child_ = -1;
    int pipe_ = -1;
    std::size_t frameBytes_ = 0;
};
