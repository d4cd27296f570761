// GL 1.1 as the show uses it, over emscripten's legacy GL emulation. The web build puts this
// header in front of every source file (-include), so the renderers keep their immediate-mode
// calls word for word while every GL and GLU call they make goes through the thin layer in
// GlLayer.cpp, which hands it on to the emulation.
//
// Why a layer: the emulation records glColor and glTexCoord into the vertex stream where they
// are called instead of keeping GL's current values, so a colour set once for many vertices
// (or before glBegin) shifts the stream; it truncates colours inside glBegin to bytes;
// glHint, glLightf and the unsized internal format 3 are errors in WebGL; and WebGL has no
// texture object for a number that was never generated (the show binds fixed numbers, 0 among
// them). The layer keeps the current colour, texture coordinate and normal itself and hands
// every vertex complete, and fixes the rest.
// Each glBegin/glEnd block costs the emulation a full draw set-up, and the scene renderers draw
// one triangle per block; so the layer joins consecutive blocks of independent triangles or
// quads into one draw, and every other call first draws the joined block. The primitives, their
// order and the state they are drawn with stay exactly those of the separate blocks.
//
// The code can name only the calls of GlLayerCalls.h: emscripten's GL and GLU are declared
// here, once, inside the namespace gl_emulation, and the code's own #include <GL/gl.h> then
// adds nothing. A call that is not on the list fails to compile ("use of undeclared
// identifier"), so no call can run ahead of a pending joined block. (The emulation also
// reports glIsEnabled(GL_TEXTURE_2D) as 0: a new entry may need more than forwarding.)
#pragma once

// Called once the WebGL context is current, before anything is drawn.
extern "C" void vglLayerStart();
// Draws the pending joined block: every forwarded call does first, and the backend does at the
// end of each frame, before the browser takes the picture.
extern "C" void vglDrawPending();

#ifndef VESPERINE_GL_LAYER_IMPL

// The system header that GL's headers include stays at file scope.
#include <KHR/khrplatform.h>

namespace gl_emulation {
#include <GL/gl.h>
#include <GL/glu.h>
}  // namespace gl_emulation

using gl_emulation::GLbitfield;
using gl_emulation::GLboolean;
using gl_emulation::GLbyte;
using gl_emulation::GLclampd;
using gl_emulation::GLclampf;
using gl_emulation::GLdouble;
using gl_emulation::GLenum;
using gl_emulation::GLfloat;
using gl_emulation::GLint;
using gl_emulation::GLshort;
using gl_emulation::GLsizei;
using gl_emulation::GLubyte;
using gl_emulation::GLuint;
using gl_emulation::GLushort;
using gl_emulation::GLvoid;

// The layer's own calls (GlLayer.cpp), with GL's prototypes.
#define VGL_OWN(name) extern "C" decltype(gl_emulation::name) v##name;
#define VGL_FORWARDED(name)
#include "GlLayerCalls.h"
#undef VGL_OWN
#undef VGL_FORWARDED

namespace gl_layer {

// A forwarded call: the pending joined block first, then the emulation's `call`.
template <auto call>
struct Forwarded;
template <typename Result, typename... Args, Result (*call)(Args...)>
struct Forwarded<call> {
    static Result run(Args... args) {
        vglDrawPending();
        return call(args...);
    }
};

// The names the code calls: references to the layer's functions. They live in this namespace
// because a variable at file scope may not share its name with a C function declared anywhere.
#define VGL_OWN(name) inline constexpr auto& name = v##name;
#define VGL_FORWARDED(name) inline constexpr auto& name = Forwarded<&gl_emulation::name>::run;
#include "GlLayerCalls.h"
#undef VGL_OWN
#undef VGL_FORWARDED

}  // namespace gl_layer

using namespace gl_layer;

#endif
