// Every GL and GLU call the show can make, defined here to count. An executable's own definition
// is the one its code and its static libraries reach; the system's GL is never entered.
#include "tests/app/CountingGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

// Every function that COUNTED defines adds one to this counter; calls() reads it.
int64_t count = 0;

// The functions defined below, by address.
std::vector<const void*>& defined() {
    // A function-local static is built on first use, so the list exists before any namespace-scope
    // Defined object pushes into it, whatever order static initialisation takes.
    static std::vector<const void*> addresses;
    return addresses;
}

// Constructing one registers one address; each use of COUNTED makes exactly one such object during
// static initialisation.
struct Defined {
    explicit Defined(const void* address) { defined().push_back(address); }
};

}  // namespace

// COUNTED takes the return type, the name, the parameter list and the return expression, and
// defines an extern "C" function under the GL name so the program's calls link to it. An empty
// return expression gives `return ;`, which is valid in a void function.
#define COUNTED(result, name, params, ...)                                   \
    extern "C" result name params {                                          \
        ++count;                                                             \
        return __VA_ARGS__;                                                  \
    }                                                                        \
    namespace {                                                              \
    const Defined name##Defined(reinterpret_cast<const void*>(&name));       \
    }

// For example, COUNTED(void, glBegin, (GLenum)) expands to `extern "C" void glBegin(GLenum) {
// ++count; return; }` plus glBeginDefined, which records &glBegin.
COUNTED(void, glBegin, (GLenum))
COUNTED(void, glEnd, ())
COUNTED(void, glVertex2f, (GLfloat, GLfloat))
COUNTED(void, glVertex3f, (GLfloat, GLfloat, GLfloat))
COUNTED(void, glVertex3fv, (const GLfloat*))
COUNTED(void, glColor4f, (GLfloat, GLfloat, GLfloat, GLfloat))
COUNTED(void, glTexCoord2f, (GLfloat, GLfloat))
COUNTED(void, glTexCoord2d, (GLdouble, GLdouble))
COUNTED(void, glNormal3fv, (const GLfloat*))
COUNTED(void, glHint, (GLenum, GLenum))
COUNTED(void, glLightf, (GLenum, GLenum, GLfloat))
COUNTED(void, glLightfv, (GLenum, GLenum, const GLfloat*))
COUNTED(void, glBindTexture, (GLenum, GLuint))
COUNTED(void, glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*))
COUNTED(void, glBlendFunc, (GLenum, GLenum))
COUNTED(void, glClear, (GLbitfield))
COUNTED(void, glClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))
COUNTED(void, glCullFace, (GLenum))
COUNTED(void, glDisable, (GLenum))
COUNTED(void, glEnable, (GLenum))
COUNTED(void, glFinish, ())
COUNTED(void, glFlush, ())
COUNTED(void, glFogf, (GLenum, GLfloat))
COUNTED(void, glFogfv, (GLenum, const GLfloat*))
COUNTED(void, glFrontFace, (GLenum))
COUNTED(void, glLoadIdentity, ())
COUNTED(void, glMatrixMode, (GLenum))
COUNTED(void, glPixelStorei, (GLenum, GLint))
COUNTED(void, glPopMatrix, ())
COUNTED(void, glPushMatrix, ())
COUNTED(void, glReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*))
COUNTED(void, glRotatef, (GLfloat, GLfloat, GLfloat, GLfloat))
COUNTED(void, glScalef, (GLfloat, GLfloat, GLfloat))
COUNTED(void, glScissor, (GLint, GLint, GLsizei, GLsizei))
COUNTED(void, glTexParameteri, (GLenum, GLenum, GLint))
COUNTED(void, glTranslatef, (GLfloat, GLfloat, GLfloat))
COUNTED(void, glViewport, (GLint, GLint, GLsizei, GLsizei))
COUNTED(void, gluOrtho2D, (GLdouble, GLdouble, GLdouble, GLdouble))
COUNTED(void, gluPerspective, (GLdouble, GLdouble, GLdouble, GLdouble))

namespace countingGL {

int64_t calls() { return count; }

// A listed name whose address is not in defined() resolves to a definition outside this file, so
// its name goes into the result.
std::vector<std::string> uncounted() {
    std::vector<std::string> missing;
    const auto check = [&](const void* address, const char* name) {
        if (std::find(defined().begin(), defined().end(), address) == defined().end()) missing.push_back(name);
    };
// Each entry in the included list expands to check(&name, "name").
#define VGL_OWN(name) check(reinterpret_cast<const void*>(&name), #name);
// Forwarded entries are checked the same way as the layer's own entries.
#define VGL_FORWARDED(name) VGL_OWN(name)
#include "app/web/GlLayerCalls.h"
#undef VGL_OWN
#undef VGL_FORWARDED
    // An empty vector means every listed call resolves to a counting definition.
    return missing;
}

}  // namespace countingGL
