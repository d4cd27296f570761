// The thin GL 1.1 layer of the web build (see GlLayer.h for why it exists). It keeps GL's
// current colour, texture coordinate and normal, and at each vertex hands the emulation all
// three before the position, in the same order every time, so every vertex of a glBegin block
// is complete and the block's stream stays aligned. Consecutive blocks of GL_TRIANGLES or
// GL_QUADS are joined into one draw; every other call ends the joined block before it passes
// on to the emulation.
// Built with VESPERINE_GL_LAYER_IMPL defined, so the calls below reach the emulation itself.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <unordered_map>

namespace {

struct Current {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // clamped to [0, 1], as GL clamps it
    float texCoord[2] = {0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
    bool texture2D = false;  // GL_TEXTURE_2D, which the emulation does not report
};

Current current;

// The joined block: the emulation's glBegin has been called for `mode` and its glEnd is held
// back while the program's blocks of the same independent primitives follow one another.
struct Batch {
    GLenum mode = 0;
    bool open = false;     // the emulation is inside glBegin
    bool inBlock = false;  // the program is between its own glBegin and glEnd
    int vertices = 0;
};

Batch batch;

// The emulation builds a draw in a 2 MiB buffer (40 bytes a vertex here) and indexes quads
// with 16 bits: a joined block is ended before it reaches either limit.
constexpr int batchVertexLimit = 24000;

bool joinable(GLenum mode) { return mode == GL_TRIANGLES || mode == GL_QUADS; }

void flushBatch() {
    if (!batch.open || batch.inBlock) return;
    glEnd();
    batch.open = false;
    batch.vertices = 0;
}

// GL texture numbers as the show uses them (any number, 0 included) to WebGL texture objects.
std::unordered_map<GLuint, GLuint>& textureNames() {
    static std::unordered_map<GLuint, GLuint> names;
    return names;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The emulation stores a colour inside glBegin as bytes by truncating value * 255. Handing it
// the middle of the byte that rounding gives makes the stored byte the rounded one, as GL's
// own conversion of a colour to a fixed-point channel rounds.
float roundedByteColor(float v) { return (std::floor(v * 255.0f + 0.5f) + 0.5f) / 255.0f; }

void emitVertex(float x, float y, float z) {
    ++batch.vertices;
    glTexCoord2f(current.texCoord[0], current.texCoord[1]);
    glColor4f(roundedByteColor(current.color[0]), roundedByteColor(current.color[1]),
              roundedByteColor(current.color[2]), roundedByteColor(current.color[3]));
    glNormal3f(current.normal[0], current.normal[1], current.normal[2]);
    glVertex3f(x, y, z);
}

}  // namespace

extern "C" {

void vglBegin(GLenum mode) {
    if (!(batch.open && batch.mode == mode && joinable(mode) && batch.vertices < batchVertexLimit)) {
        flushBatch();
        glBegin(mode);
        batch.open = true;
        batch.mode = mode;
    }
    batch.inBlock = true;
}

void vglEnd() {
    batch.inBlock = false;
    if (!joinable(batch.mode)) flushBatch();
}

void vglVertex2f(GLfloat x, GLfloat y) { emitVertex(x, y, 0.0f); }
void vglVertex3f(GLfloat x, GLfloat y, GLfloat z) { emitVertex(x, y, z); }
void vglVertex3fv(const GLfloat* v) { emitVertex(v[0], v[1], v[2]); }

void vglColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    current.color[0] = clamp01(r);
    current.color[1] = clamp01(g);
    current.color[2] = clamp01(b);
    current.color[3] = clamp01(a);
}
void vglColor3f(GLfloat r, GLfloat g, GLfloat b) { vglColor4f(r, g, b, 1.0f); }

void vglTexCoord2f(GLfloat s, GLfloat t) {
    current.texCoord[0] = s;
    current.texCoord[1] = t;
}
void vglTexCoord2d(GLdouble s, GLdouble t) { vglTexCoord2f(static_cast<float>(s), static_cast<float>(t)); }

void vglNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    current.normal[0] = x;
    current.normal[1] = y;
    current.normal[2] = z;
}
void vglNormal3fv(const GLfloat* v) { vglNormal3f(v[0], v[1], v[2]); }

void vglEnable(GLenum cap) {
    flushBatch();
    if (cap == GL_TEXTURE_2D) current.texture2D = true;
    glEnable(cap);
}
void vglDisable(GLenum cap) {
    flushBatch();
    if (cap == GL_TEXTURE_2D) current.texture2D = false;
    glDisable(cap);
}
GLboolean vglIsEnabled(GLenum cap) {
    flushBatch();
    if (cap == GL_TEXTURE_2D) return current.texture2D ? GL_TRUE : GL_FALSE;
    return glIsEnabled(cap);
}

// WebGL always interpolates with perspective correction and knows none of GL 1.1's hints.
void vglHint(GLenum, GLenum) {}

// The show sets its lights up but never enables lighting; the emulation knows only these four
// light parameters and throws for any other.
void vglLightf(GLenum, GLenum, GLfloat) {}
void vglLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    flushBatch();
    if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION)
        glLightfv(light, pname, params);
}

void vglBindTexture(GLenum target, GLuint texture) {
    flushBatch();
    auto& names = textureNames();
    auto found = names.find(texture);
    if (found == names.end()) {
        GLuint created = 0;
        glGenTextures(1, &created);
        found = names.emplace(texture, created).first;
    }
    glBindTexture(target, found->second);
}

void vglDeleteTextures(GLsizei count, const GLuint* textures) {
    flushBatch();
    auto& names = textureNames();
    for (GLsizei i = 0; i < count; ++i) {
        auto found = names.find(textures[i]);
        if (found == names.end()) continue;
        glDeleteTextures(1, &found->second);
        names.erase(found);
    }
}

// GL 1.1's component counts 1 to 4 as internal formats become WebGL's unsized formats.
void vglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    flushBatch();
    static const GLint unsized[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (internalFormat >= 1 && internalFormat <= 4) internalFormat = unsized[internalFormat - 1];
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

// Every other call the program makes: the joined block ends first.
void vglBlendFunc(GLenum sfactor, GLenum dfactor) {
    flushBatch();
    glBlendFunc(sfactor, dfactor);
}
void vglClear(GLbitfield mask) {
    flushBatch();
    glClear(mask);
}
void vglClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    flushBatch();
    glClearColor(red, green, blue, alpha);
}
void vglCullFace(GLenum mode) {
    flushBatch();
    glCullFace(mode);
}
void vglFinish(void) {
    flushBatch();
    glFinish();
}
void vglFlush(void) {
    flushBatch();
    glFlush();
}
void vglFogf(GLenum pname, GLfloat param) {
    flushBatch();
    glFogf(pname, param);
}
void vglFogfv(GLenum pname, const GLfloat* params) {
    flushBatch();
    glFogfv(pname, params);
}
void vglFogi(GLenum pname, GLint param) {
    flushBatch();
    glFogi(pname, param);
}
void vglFrontFace(GLenum mode) {
    flushBatch();
    glFrontFace(mode);
}
void vglLoadIdentity(void) {
    flushBatch();
    glLoadIdentity();
}
void vglMatrixMode(GLenum mode) {
    flushBatch();
    glMatrixMode(mode);
}
void vglPixelStorei(GLenum pname, GLint param) {
    flushBatch();
    glPixelStorei(pname, param);
}
void vglPopMatrix(void) {
    flushBatch();
    glPopMatrix();
}
void vglPushMatrix(void) {
    flushBatch();
    glPushMatrix();
}
void vglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
    flushBatch();
    glReadPixels(x, y, width, height, format, type, pixels);
}
void vglRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    flushBatch();
    glRotatef(angle, x, y, z);
}
void vglScalef(GLfloat x, GLfloat y, GLfloat z) {
    flushBatch();
    glScalef(x, y, z);
}
void vglScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    flushBatch();
    glScissor(x, y, width, height);
}
void vglTexParameteri(GLenum target, GLenum pname, GLint param) {
    flushBatch();
    glTexParameteri(target, pname, param);
}
void vglTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    flushBatch();
    glTranslatef(x, y, z);
}
void vglViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    flushBatch();
    glViewport(x, y, width, height);
}
void vgluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
    flushBatch();
    gluOrtho2D(left, right, bottom, top);
}
void vgluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    flushBatch();
    gluPerspective(fovy, aspect, zNear, zFar);
}

}  // extern "C"
