// The offscreen show: context, start-up and frame passes shared by the capture tool, its tests
// and the capture benchmark.
#include "tools/capture/Capture.h"

#include "base/Globals.h"
#include "app/Loop.h"
#include "base/Platform.h"
#include "app/Shell.h"
#include "demo/Demo.h"
#include "demo/ShowTime.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "scene/Scene.h"

#include <cstddef>

namespace {

// The show whose frame is being presented: the loop's present hook takes no argument.
OffscreenShow* presenting = nullptr;

}  // namespace

// Presenting reads the drawing back and keeps the colour of each pixel. The alpha channel is
// never shown; nothing in the show blends with the destination alpha, so its presence does not
// change a colour. A frame that is only run has nothing worth keeping: the last drawn picture
// stays.
void OffscreenShow::present() {
    if (presenting->drawing_) presenting->readPicture();
}

void OffscreenShow::readPicture() {
    gl_.readPixels(buffer_.data());
    // GL's rows come bottom first; pictures and videos store the top row first.
    const std::size_t rowPixels = static_cast<std::size_t>(width_);
    uint8_t* to = rgb_.data();
    for (int y = height_ - 1; y >= 0; --y) {
        const uint8_t* from = buffer_.data() + static_cast<std::size_t>(y) * rowPixels * 4;
        for (std::size_t x = 0; x < rowPixels; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

headless::GLFailure OffscreenShow::createContext(int width, int height, headless::Renderer renderer) {
    headless::GLFailure failure = gl_.create(renderer);
    if (failure == headless::GLFailure::None) failure = gl_.makeCurrent(width, height);
    if (failure != headless::GLFailure::None) return failure;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    buffer_.assign(pixelCount * 4, 0);
    rgb_.assign(pixelCount * 3, 0);
    width_ = width;
    height_ = height;
    return failure;
}

bool OffscreenShow::start() {
    // The launch settings the dialog would have given: the capture size, a window, no sound.
    launchSettings.width = width_;
    launchSettings.height = height_;
    launchSettings.fullscreen = false;
    launchSettings.noSound = true;
    windowActive = true;

    // The window set-up sizes the viewport and projection, then runs the demo start-up.
    resizeGLScene(width_, height_);
    if (!startDemo()) {
        platform::messageBox(nullptr, "Initialization Failed.", "ERROR",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }

    // The entry point, after the window: projection, culling, frame counters.
    setStartupView();
    return true;
}

void OffscreenShow::restart() {
    const LaunchSettings launch = launchSettings;
    resetShellGlobals();
    launchSettings = launch;
    showState = ShowState();
    showState.frameCounterC = sceneFlow.firstFrame;  // as the demo start-up leaves it
    setStartupView();
}

bool OffscreenShow::runFrame(int64_t frame, int fps, bool drawn) {
    return runStep(unpacedFrameTime(frame, fps), drawn);
}

bool OffscreenShow::runStep(float seconds, bool drawn) {
    drawing_ = drawn;
    presenting = this;
    return ::runStep(seconds, drawn, present);
}
