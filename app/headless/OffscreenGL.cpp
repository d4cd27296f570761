// Offscreen OpenGL on EGL devices (EGL_EXT_device_enumeration, EGL_EXT_platform_device): no
// window system, no surface, a framebuffer object in place of the window's buffers.
#include "app/headless/OffscreenGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace headless {

namespace {

// True when the space-separated `list` holds `name` as a whole word.
bool hasExtension(const char* list, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = list ? std::strstr(list, name) : nullptr; at; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

template <typename Function>
Function eglFunction(const char* name) {
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

struct Device {
    EGLDeviceEXT device;
    bool software;  // Mesa's software renderer rather than a GPU
};

// The devices EGL offers, in its order (Mesa lists its software device last); empty when the
// EGL library has no vendor that can enumerate devices.
std::vector<Device> findDevices() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(client, "EGL_EXT_device_enumeration") || !hasExtension(client, "EGL_EXT_platform_device"))
        return {};
    const auto queryDevices = eglFunction<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    const auto queryString = eglFunction<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    EGLint count = 0;
    if (!queryDevices || !queryString || !queryDevices(0, nullptr, &count) || count <= 0) return {};
    std::vector<EGLDeviceEXT> found(static_cast<std::size_t>(count));
    if (!queryDevices(count, found.data(), &count)) return {};
    std::vector<Device> devices;
    for (EGLint i = 0; i < count; ++i)
        devices.push_back(Device{found[static_cast<std::size_t>(i)],
                                 hasExtension(queryString(found[static_cast<std::size_t>(i)], EGL_EXTENSIONS),
                                              "EGL_MESA_device_software")});
    return devices;
}

const std::vector<Device>& devices() {
    static const std::vector<Device> list = findDevices();
    return list;
}

// The device's display, initialised (and kept for the process); EGL_NO_DISPLAY when it fails.
EGLDisplay openDisplay(const Device& device) {
    static const auto getPlatformDisplay = eglFunction<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device.device, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
    return display;
}

// A desktop GL compatibility-profile context that can be current with no surface.
EGLContext createContext(EGLDisplay display) {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) return EGL_NO_CONTEXT;
    }
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

// The framebuffer object calls, beyond what the GL library's headers promise to export.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    // Mesa 22's desktop GL takes GL_FRAMEBUFFER_FLIP_Y_MESA here; its MESA-named entry point
    // is for GLES only.
    PFNGLFRAMEBUFFERPARAMETERIPROC framebufferParameteri;
};

const FramebufferCalls& framebufferCalls() {
    static const FramebufferCalls calls = {
        eglFunction<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers"),
        eglFunction<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer"),
        eglFunction<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer"),
        eglFunction<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus"),
        eglFunction<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers"),
        eglFunction<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer"),
        eglFunction<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage"),
        eglFunction<PFNGLFRAMEBUFFERPARAMETERIPROC>("glFramebufferParameteri"),
    };
    return calls;
}

}  // namespace

const char* describe(GLFailure failure) {
    switch (failure) {
        case GLFailure::None: return "no failure";
        case GLFailure::NoEGL:
            return "EGL offers no device to draw with: install Mesa's EGL and renderers (Debian packages "
                   "libegl-mesa0 and libgl1-mesa-dri)";
        case GLFailure::NoHardware: return "no GPU renderer: EGL reaches no hardware device on this machine";
        case GLFailure::SoftwareForced:
            return "a GPU renderer was asked for, but LIBGL_ALWAYS_SOFTWARE asks for software rendering";
        case GLFailure::NoContext: return "EGL gave no desktop OpenGL compatibility-profile context";
        case GLFailure::NoFramebuffer: return "the renderer could not make an offscreen framebuffer of that size";
    }
    return "unknown failure";
}

bool softwareForced() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (!value) return false;
    for (const char* yes : {"1", "true", "y", "yes"})
        if (strcasecmp(value, yes) == 0) return true;
    return false;
}

OffscreenGL::~OffscreenGL() {
    if (!context_) return;
    if (eglGetCurrentContext() == context_) {
        glFinish();
        releaseCurrent();
    }
    eglDestroyContext(display_, context_);
}

GLFailure OffscreenGL::create(Renderer renderer) {
    assert(!context_ && "one context per OffscreenGL");
    if (softwareForced()) {
        if (renderer == Renderer::Hardware) return GLFailure::SoftwareForced;
        renderer = Renderer::Software;
    }
    // GPUs first, then the software renderer, each kind as the choice allows.
    std::vector<Device> candidates;
    for (bool software : {false, true}) {
        if ((software && renderer == Renderer::Hardware) || (!software && renderer == Renderer::Software)) continue;
        for (const Device& device : devices())
            if (device.software == software) candidates.push_back(device);
    }
    bool displayOpened = false;
    for (const Device& device : candidates) {
        const EGLDisplay display = openDisplay(device);
        if (display == EGL_NO_DISPLAY) continue;
        displayOpened = true;
        const EGLContext context = createContext(display);
        if (context == EGL_NO_CONTEXT) continue;
        display_ = display;
        context_ = context;
        software_ = device.software;
        return GLFailure::None;
    }
    if (displayOpened) return GLFailure::NoContext;
    return renderer == Renderer::Hardware && !devices().empty() ? GLFailure::NoHardware : GLFailure::NoEGL;
}

GLFailure OffscreenGL::makeCurrent(int width, int height) {
    if (!context_ || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return GLFailure::NoContext;
    const FramebufferCalls& gl = framebufferCalls();
    const bool first = framebuffer_ == 0;
    if (first) {
        const GLubyte* name = glGetString(GL_RENDERER);
        rendererName_ = name ? reinterpret_cast<const char*>(name) : "";
        gl.genFramebuffers(1, &framebuffer_);
        gl.genRenderbuffers(1, &colour_);
        gl.genRenderbuffers(1, &depth_);
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        // Mesa stores a window's buffers top row first and rasterises them that way, so where
        // a triangle's edge or two equal depths fall on a pixel is decided from the top. A
        // framebuffer object is stored bottom row first: the same drawing would differ in
        // those pixels from what the demo's window shows. Mesa's flip puts it the window's way.
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (gl.framebufferParameteri && hasExtension(extensions, "GL_MESA_framebuffer_flip_y"))
            gl.framebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (width != width_ || height != height_) {
        gl.bindRenderbuffer(GL_RENDERBUFFER, colour_);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.bindRenderbuffer(GL_RENDERBUFFER, depth_);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            width_ = height_ = 0;
            return GLFailure::NoFramebuffer;
        }
        width_ = width;
        height_ = height;
        // New storage holds anything; a new window's buffers hold black and the far depth.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPopAttrib();
    }
    if (first) {
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
    }
    return GLFailure::None;
}

void OffscreenGL::releaseCurrent() {
    // A release lets go of the context of the thread's bound API, which is GLES unless told.
    eglBindAPI(EGL_OPENGL_API);
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void OffscreenGL::readPixels(uint8_t* rgba) const {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPopClientAttrib();
}

}  // namespace headless
