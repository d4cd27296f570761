// The thin GL 1.1 layer of the web build (see GlLayer.h for why it exists). It keeps GL's
// current colour, texture coordinate and normal, and at each vertex hands the emulation all
// three before the position, in the same order every time, so every vertex of a glBegin block
// is complete and the block's stream stays aligned. Everything else passes straight through.
// Built with VESPERINE_GL_LAYER_IMPL defined, so the calls below reach the emulation itself.
#include <GL/gl.h>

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
    glTexCoord2f(current.texCoord[0], current.texCoord[1]);
    glColor4f(roundedByteColor(current.color[0]), roundedByteColor(current.color[1]),
              roundedByteColor(current.color[2]), roundedByteColor(current.color[3]));
    glNormal3f(current.normal[0], current.normal[1], current.normal[2]);
    glVertex3f(x, y, z);
}

}  // namespace

extern "C" {

void vglBegin(GLenum mode) { glBegin(mode); }
void vglEnd() { glEnd(); }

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
    if (cap == GL_TEXTURE_2D) current.texture2D = true;
    glEnable(cap);
}
void vglDisable(GLenum cap) {
    if (cap == GL_TEXTURE_2D) current.texture2D = false;
    glDisable(cap);
}
GLboolean vglIsEnabled(GLenum cap) {
    if (cap == GL_TEXTURE_2D) return current.texture2D ? GL_TRUE : GL_FALSE;
    return glIsEnabled(cap);
}

// WebGL always interpolates with perspective correction and knows none of GL 1.1's hints.
void vglHint(GLenum, GLenum) {}

// The show sets its lights up but never enables lighting; the emulation knows only these four
// light parameters and throws for any other.
void vglLightf(GLenum, GLenum, GLfloat) {}
void vglLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION)
        glLightfv(light, pname, params);
}

void vglBindTexture(GLenum target, GLuint texture) {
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
    static const GLint unsized[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (internalFormat >= 1 && internalFormat <= 4) internalFormat = unsized[internalFormat - 1];
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

}  // extern "C"
