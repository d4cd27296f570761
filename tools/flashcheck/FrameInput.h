// Where vesperine-flashcheck reads its frames: a folder of PNG pictures in name order, or a
// video decoded by ffmpeg into raw RGB through a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Reads a PNG into 8-bit RGB, top row first (grey is widened, alpha and 16-bit depth are
// dropped, palettes expanded). False with a reason in `error`.
bool readPngRgb(const std::string& path, std::vector<uint8_t>* rgb, int* width, int* height,
                std::string* error);

// The .png files of `folder` (any case of the ending), sorted by name. False with a reason when
// the folder cannot be read.
bool listPngFrames(const std::string& folder, std::vector<std::string>* paths, std::string* error);

// What ffprobe says of a video's first video stream.
struct VideoFacts {
    int width = 0, height = 0;
    double fps = 0.0;  // frames per second as stored (0 when unknown)
};
bool probeVideo(const std::string& path, VideoFacts* facts, std::string* error);

// ffmpeg decoding a video into frames of width x height RGB bytes.
class VideoFrames {
public:
    VideoFrames() = default;
    ~VideoFrames();  // stops a decoder that was not read to the end
    VideoFrames(const VideoFrames&) = delete;
    VideoFrames& operator=(const VideoFrames&) = delete;

    bool open(const std::string& path, int width, int height, std::string* error);
    // The next frame into `rgb` (width * height * 3 bytes). False at the end or on an error:
    // `error` stays empty at a clean end.
    bool next(uint8_t* rgb, std::string* error);

private:
    void stop();

    pid_t child_ = -1;
    int pipe_ = -1;
    std::size_t frameBytes_ = 0;
};
