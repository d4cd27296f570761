// The thin GL 1.1 layer of the web build (see GlLayer.h for why it exists): the calls that
// GlLayerCalls.h marks as its own. It keeps GL's current colour, texture coordinate and normal,
// and records each vertex complete (position, texture coordinate, colour as floats, normal) into
// an array; the array is drawn with the emulation's client arrays and glDrawArrays when the
// block ends. Consecutive blocks of GL_TRIANGLES or GL_QUADS go into one array and one draw,
// which stays pending until a call other than a vertex's asks for it (vglDrawPending).
// Built with VESPERINE_GL_LAYER_IMPL defined, so the calls below reach the emulation itself.
#include <GL/gl.h>
#include <GL/glu.h>

#include <unordered_map>
#include <vector>

// The layer's calls, declared with GL's own prototypes: a definition below that differs from
// its GL call does not compile.
extern "C" {
#define VGL_OWN(name) decltype(name) v##name;
#define VGL_FORWARDED(name)
#include "app/web/GlLayerCalls.h"
#undef VGL_OWN
#undef VGL_FORWARDED
}

namespace {

struct Current {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // clamped to [0, 1], as GL clamps it
    float texCoord[2] = {0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
};

Current current;

// One recorded vertex, interleaved as the emulation draws client arrays fastest.
struct RecordedVertex {
    float position[3];
    float texCoord[2];
    float color[4];
    float normal[3];
};

// The pending draw: the vertices of the program's glBegin blocks since the last draw.
struct Batch {
    GLenum mode = 0;
    bool pending = false;  // vertices of `mode` wait to be drawn
    bool inBlock = false;  // the program is between its own glBegin and glEnd
    std::vector<RecordedVertex> vertices;
};

Batch batch;

// The emulation copies a draw into a 2 MiB buffer (48 bytes a vertex here) and indexes quads
// with 16 bits: a joined draw is cut before it reaches either limit.
constexpr size_t batchVertexLimit = 24000;

bool joinable(GLenum mode) { return mode == GL_TRIANGLES || mode == GL_QUADS; }

void flushBatch() {
    if (!batch.pending || batch.inBlock) return;
    batch.pending = false;
    if (batch.vertices.empty()) return;
    static bool arraysEnabled = false;
    if (!arraysEnabled) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        arraysEnabled = true;
    }
    const RecordedVertex* v = batch.vertices.data();
    const GLsizei stride = sizeof(RecordedVertex);
    glVertexPointer(3, GL_FLOAT, stride, v->position);
    glTexCoordPointer(2, GL_FLOAT, stride, v->texCoord);
    glColorPointer(4, GL_FLOAT, stride, v->color);
    glNormalPointer(GL_FLOAT, stride, v->normal);
    glDrawArrays(batch.mode, 0, static_cast<GLsizei>(batch.vertices.size()));
    batch.vertices.clear();
}

// A vertex outside glBegin/glEnd is ignored, as GL ignores it (with an error nobody reads).
void emitVertex(float x, float y, float z) {
    if (!batch.inBlock) return;
    batch.vertices.push_back(RecordedVertex{{x, y, z},
                                            {current.texCoord[0], current.texCoord[1]},
                                            {current.color[0], current.color[1], current.color[2], current.color[3]},
                                            {current.normal[0], current.normal[1], current.normal[2]}});
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// GL texture numbers as the show uses them (any number, 0 included) to WebGL texture objects.
std::unordered_map<GLuint, GLuint>& textureNames() {
    static std::unordered_map<GLuint, GLuint> names;
    return names;
}

}  // namespace

extern "C" {

// The emulation gives its shaders a texture matrix only once the program has selected the
// GL_TEXTURE matrix, and keeps the shaders it built before without one: select it (and go
// back to the model-view matrix, GL's initial mode) before the first draw, so the overlays'
// scrolled textures scroll in every shader.
void vglLayerStart() {
    glMatrixMode(GL_TEXTURE);
    glMatrixMode(GL_MODELVIEW);
}

void vglDrawPending() { flushBatch(); }

void vglBegin(GLenum mode) {
    if (batch.inBlock) return;  // glBegin inside a block is an error GL ignores
    if (!(batch.pending && batch.mode == mode && joinable(mode) && batch.vertices.size() < batchVertexLimit)) {
        flushBatch();
        batch.pending = true;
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

void vglTexCoord2f(GLfloat s, GLfloat t) {
    current.texCoord[0] = s;
    current.texCoord[1] = t;
}
void vglTexCoord2d(GLdouble s, GLdouble t) { vglTexCoord2f(static_cast<float>(s), static_cast<float>(t)); }

void vglNormal3fv(const GLfloat* v) {
    current.normal[0] = v[0];
    current.normal[1] = v[1];
    current.normal[2] = v[2];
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

// GL 1.1's component counts 1 to 4 as internal formats become WebGL's unsized formats.
void vglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    flushBatch();
    static const GLint unsized[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (internalFormat >= 1 && internalFormat <= 4) internalFormat = unsized[internalFormat - 1];
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

}  // extern "C"
