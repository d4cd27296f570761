// Offscreen OpenGL without a display: a desktop GL compatibility context from EGL on one of the
// machine's devices (a GPU's, or Mesa's software renderer), drawing into a framebuffer object
// of the size asked for, with a 16-bit depth buffer as the demo's pixel format asks. The
// headless platform's GL contexts, the capture tool, the GL tests and the fuzzers draw here.
#pragma once

#include <cstdint>
#include <string>

namespace headless {

enum class Renderer {
    Auto,      // a GPU when EGL offers one, else the software renderer (software only while
               // LIBGL_ALWAYS_SOFTWARE is set)
    Software,  // Mesa's software renderer (llvmpipe)
    Hardware,  // a GPU, or nothing
};

// Why no context could be made, or made current.
enum class GLFailure {
    None,
    NoEGL,           // EGL has no device to draw with: Mesa's EGL or its drivers are missing
    NoHardware,      // Renderer::Hardware on a machine with no GPU that EGL can reach
    SoftwareForced,  // Renderer::Hardware while LIBGL_ALWAYS_SOFTWARE asks for software
    NoContext,       // no device gave a desktop GL compatibility context
    NoFramebuffer,   // the framebuffer object of that size could not be made complete
};

// One line for a person, naming the Debian package to install where one is missing.
const char* describe(GLFailure failure);

// True when LIBGL_ALWAYS_SOFTWARE asks for software rendering, read as Mesa reads it.
bool softwareForced();

class OffscreenGL {
public:
    OffscreenGL() = default;
    ~OffscreenGL();  // waits for the drawing when current, then destroys the context
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    // Makes the context on `renderer`'s device (trying the next device of the same kind when
    // one fails). It is not current afterwards.
    GLFailure create(Renderer renderer = Renderer::Auto);

    // Makes the context current on this thread with a width x height framebuffer object bound
    // for drawing and reading. Fresh buffers start black (alpha 0) with the depth at its far
    // end. The first time, the viewport and scissor box are set to the size, as a window's
    // are when its context is first made current.
    GLFailure makeCurrent(int width, int height);
    // Leaves this thread with no current context.
    static void releaseCurrent();

    // The colour buffer as RGBA bytes, bottom row first (glReadPixels' order), once the
    // drawing so far is done; the context must be current. Pixel store state is kept.
    void readPixels(uint8_t* rgba) const;

    bool software() const { return software_; }
    // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; known from the first makeCurrent.
    const std::string& rendererName() const { return rendererName_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    bool software_ = false;
    std::string rendererName_;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;  // of the buffers; 0 before the first makeCurrent
};

}  // namespace headless
