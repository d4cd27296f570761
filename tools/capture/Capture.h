// The show run offscreen: an offscreen GL context in place of the window, the demo's own
// start-up, and the frame loop's idle pass with demoTime taken from the frame number, not the
// clock.
#pragma once

#include "app/headless/OffscreenGL.h"

#include <cstdint>
#include <string>
#include <vector>

class OffscreenShow {
public:
    OffscreenShow() = default;
    OffscreenShow(const OffscreenShow&) = delete;
    OffscreenShow& operator=(const OffscreenShow&) = delete;

    // Makes a width x height context current on `renderer`, with a 16-bit depth buffer as the
    // demo asks for; GLFailure::None when it is.
    headless::GLFailure createContext(int width, int height,
                                      headless::Renderer renderer = headless::Renderer::Auto);
    // What draws the show: GL_RENDERER, and whether it is the software renderer.
    const std::string& rendererName() const { return gl_.rendererName(); }
    bool softwareRenderer() const { return gl_.software(); }

    // What the demo does between making its GL context current and entering the loop: the
    // launch size, the viewport and projection of the new window, startDemo, then the
    // projection, face culling and frame counters of the entry point. False after a load
    // failure, which has been reported on standard error with the demo's own messages.
    // Runs once per process: the show's objects are global.
    bool start();

    // Puts the show back where start() left it (frame counters, timeline variables, random
    // sequence, projection) without loading anything again, so one process can run the show
    // from its first frame more than once.
    void restart();

    // One pass of the frame loop for frame `frame`: demoTime = unpacedFrameTime(frame, fps), then the
    // idle pass (timeline, flicker, wrap, present). False when the loop would have ended there.
    // A frame that is not `drawn` is only run (see runStep in app/Loop.h): the show moves on exactly as for a
    // drawn one, nearly nothing is rasterised and pixels() keeps the last drawn picture.
    bool runFrame(int64_t frame, int fps, bool drawn = true);
    // One step of the show at any demoTime (benchmarks also jump between segments with it).
    bool runStep(float seconds, bool drawn = true);

    // Waits for the drawing and copies it into pixels(); the idle pass's present does this for
    // every frame drawn.
    void readPicture();

    // The picture of the last frame run: RGB bytes, top row first, rows tightly packed.
    const uint8_t* pixels() const { return rgb_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static void present();

    headless::OffscreenGL gl_;
    std::vector<uint8_t> buffer_;  // the colour buffer read back: RGBA, bottom row first
    std::vector<uint8_t> rgb_;     // the presented picture
    int width_ = 0, height_ = 0;
    bool drawing_ = true;  // the frame being run is drawn in full and read back
};
