// qztinfo: inspects mesh and animation files with the demo's own readers, as a readable
// summary or as one JSON object for scripts and tests.
#include "anim/Animation.h"
#include "base/DataFile.h"
#include "scene/Scene.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const helpText =
    "Usage: qztinfo FILE...\n"
    "       qztinfo --json MESH [ANIM] [--frame N]\n"
    "\n"
    "Reads mesh (\"_vorlinmesh\") and animation (\"_vorlinanim\") files with the demo's own\n"
    "readers, telling them apart by their magic. Paths may use slashes or backslashes; a\n"
    "missing name is looked up ignoring letter case, as the demo does.\n"
    "\n"
    "Summary mode prints each file's counts, material tree with texture names, objects with\n"
    "their sizes, frame range, cameras, lights and tracks, and warnings for what the demo\n"
    "relies on: a track or camera without keys, and camera or light counts that differ between\n"
    "a mesh and its animation. An animation is read against the object list of the mesh given\n"
    "before it; without one, the mesh beside it named without the final 'a' (amorpa.qzt ->\n"
    "amorp.qzt) is used.\n"
    "\n"
    "JSON mode prints one object:\n"
    "  \"mesh\": {\"status\", \"materials\", \"cameraCount\", \"lightCount\", \"objects\"}\n"
    "    materials: [{\"colour\":[r,g,b], \"texture\":\"name as stored\", \"subMaterials\":[...]}]\n"
    "    objects: [{\"name\", \"materialIndex\", \"extentPoints\":[8 x [x,y,z]],\n"
    "               \"vertices\":[{\"position\":[x,y,z], \"normal\":[x,y,z]}], \"edgeFlags\":[...],\n"
    "               \"texVertices\":[[u,v]], \"faces\":[{\"corners\":[i,j,k], \"edges\":[a,b,c],\n"
    "               \"texCorners\":[i,j,k] or null, \"normal\":[x,y,z],\n"
    "               \"material\":[top,sub] or null}]}]\n"
    "    Indices are positions in the object's own lists; corners and texCorners are in the\n"
    "    order the reader keeps them (the file's order reversed); sub is -1 when a face uses\n"
    "    the top-level material itself.\n"
    "  \"animation\" (with ANIM, read against the mesh's objects):\n"
    "    {\"status\", \"firstFrame\", \"lastFrame\", \"frameExtra\",\n"
    "     \"cameras\":[{\"fov\":[...], \"positionKeys\":[{\"frame\":f, \"value\":[x,y,z]}],\n"
    "                 \"targetKeys\":[...]}],\n"
    "     \"lights\":[{\"kind\":k, \"colour\":[r,g,b], \"param\":p, \"keys\":[...]}],\n"
    "     \"tracks\":[{\"name\", \"keys\":[{\"frame\":f, \"pose\":[m[0] .. m[15]]}]}]}\n"
    "  \"at\" (with ANIM and --frame N, after the animation is lent to the scene):\n"
    "    {\"frame\":N, \"cameras\":[{\"position\":[x,y,z], \"viewMatrix\":[16 floats]} or null],\n"
    "     \"objects\":[{\"key\":k} or null]}\n"
    "    A camera without position or target keys, or an object without keys, gives null.\n"
    "A file that fails to load gives its \"status\" alone (its \"animation\" still follows).\n"
    "Floats are printed so that they read back to the same 32-bit value; NaN and infinities\n"
    "print as null. Names are printed as UTF-8 where they are valid UTF-8, other bytes as\n"
    "\\u00XX.\n"
    "\n"
    "The readers' own diagnostics and notes go to standard error.\n"
    "Exit status: 0 when every file loaded, 1 when one did not, 2 for a usage error.\n";

// Readers print notes with printf; the report owns standard output. The report goes to a
// duplicate of the original standard output, and the readers' standard output to standard
// error.
FILE* openReportStream() {
    // Anything still buffered for the original standard output must be written before descriptor 1
    // is redirected, or it would end up on standard error.
    std::fflush(stdout);
    // The duplicate keeps hold of the original standard output after descriptor 1 is redirected,
    // so the report can still reach it.
    const int reportFd = dup(STDOUT_FILENO);
    // Once dup2 succeeds, the readers' printf output lands on standard error. On failure, main
    // reports the problem with perror and exits with 2.
    if (reportFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return nullptr;
    // Line buffering sends the readers' notes out one line at a time, so they interleave sensibly
    // with other standard error output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The returned stream owns reportFd, and main closes it after the final flush.
    return fdopen(reportFd, "w");
}

// ---- JSON ----------------------------------------------------------------------------------

class Json {
public:
    // Writes compact JSON straight to `out_`, which it does not own. `first_` holds one flag per
    // open object or array, true until that container gets its first value, so that separate()
    // knows when to write a comma. `afterKey_` stops a comma between a key and its value. Callers
    // must balance each begin with an end and follow every key with exactly one value; nothing
    // checks this.
    explicit Json(FILE* out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The key goes through separate(), so the comma lands before the key. The flag set afterwards
    // makes its value skip separate's comma.
    void key(const char* name) {
        separate();
        string(name);
        std::fputc(':', out_);
        afterKey_ = true;
    }
    void number(int64_t v) {
        separate();
        std::fprintf(out_, "%lld", static_cast<long long>(v));
    }
    // Nine significant digits are enough for any 32-bit float to read back to the same value. JSON
    // has no NaN or infinity, so those become null.
    void number(float v) {
        separate();
        if (std::isfinite(v)) {
            std::fprintf(out_, "%.9g", static_cast<double>(v));
        } else {
            std::fputs("null", out_);
        }
    }
    void null() {
        separate();
        std::fputs("null", out_);
    }
    void text(const char* s) {
        separate();
        string(s ? s : "");
    }
    void vec(const Vector3& v) {
        beginArray();
        number(v.x);
        number(v.y);
        number(v.z);
        endArray();
    }
    void floats(const float* v, int n) {
        beginArray();
        for (int i = 0; i < n; ++i) number(v[i]);
        endArray();
    }
    // This only ends the line; the caller flushes the stream.
    void finish() { std::fputc('\n', out_); }

private:
    // The bracket counts as a value of the enclosing container, so separate() runs before it and
    // the new level starts fresh.
    void open(char c) {
        separate();
        std::fputc(c, out_);
        first_.push_back(true);
    }
    // A closing bracket needs no separator. A container with no values prints as "[]" or "{}".
    void close(char c) {
        first_.pop_back();
        std::fputc(c, out_);
    }
    // Example: beginArray, number(1), number(2). The first number finds the flag true, so it
    // writes no comma and clears the flag; the second finds it false and writes one, giving [1,2].
    // At the top level `first_` is empty and no comma is ever written.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) std::fputc(',', out_);
            first_.back() = false;
        }
    }
    // Length of the valid UTF-8 sequence at s, or 0.
    static int utf8Length(const unsigned char* s) {
        int n;
        uint32_t cp;
        // The lead-byte ranges exclude 0xc0 and 0xc1, which could only start overlong two-byte
        // forms, and stop at 0xf4, because higher lead bytes would give values above U+10FFFF.
        if (s[0] >= 0xc2 && s[0] <= 0xdf) {
            n = 2;
            cp = s[0] & 0x1f;
        } else if (s[0] >= 0xe0 && s[0] <= 0xef) {
            n = 3;
            cp = s[0] & 0x0f;
        } else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
            n = 4;
            cp = s[0] & 0x07;
        } else {
            return 0;
        }
        // A terminating NUL fails the continuation test, so a sequence cut short at the end of the
        // string is rejected without reading past the terminator.
        for (int i = 1; i < n; ++i) {
            if ((s[i] & 0xc0) != 0x80) return 0;
            cp = (cp << 6) | (s[i] & 0x3f);
        }
        // This rejects overlong three- and four-byte forms, values beyond U+10FFFF, and UTF-16
        // surrogates. For example, E0 80 80 decodes to 0, below 0x800, so it is rejected and each
        // of its bytes is escaped on its own.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return 0;
        return n;
    }
    void string(const char* s) {
        std::fputc('"', out_);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
        while (*p) {
            if (*p == '"' || *p == '\\') {
                std::fputc('\\', out_);
                std::fputc(*p++, out_);
            } else if (*p < 0x20) {
                std::fprintf(out_, "\\u%04x", *p++);
            } else if (*p < 0x80) {
                std::fputc(*p++, out_);
            } else if (const int n = utf8Length(p)) {
                std::fwrite(p, 1, static_cast<size_t>(n), out_);
                p += n;
            } else {
                std::fprintf(out_, "\\u%04x", *p++);
            }
        }
        std::fputc('"', out_);
    }

    FILE* out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// Position of `element` in the array at `base`, or -1 when it is not one of its records. The
// pointer may belong to another array altogether, so it is compared as an address: subtracting
// pointers into different arrays is undefined.
int32_t indexIn(const void* element, const void* base, size_t size, int32_t count) {
    // Example: base 0x1000, size 12 and count 3. Element 0x1018 is 24 bytes in and divides evenly,
    // giving index 2. Element 0x101c is misaligned and gives -1, and so does 0x1024, which is
    // index 3 and out of range. A null pointer or a count below 1 also gives -1.
    if (!element || !base || count < 1) return -1;
    const uintptr_t e = reinterpret_cast<uintptr_t>(element);
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    if (e < b || (e - b) % size != 0) return -1;
    const uintptr_t i = (e - b) / size;
    return i < static_cast<uintptr_t>(count) ? static_cast<int32_t>(i) : -1;
}

// Each of the three pointers becomes its index in the array, or null when it is not one of that
// array's records.
void indexTriple(Json& j, const void* const* refs, const void* base, size_t size, int32_t count) {
    j.beginArray();
    for (int k = 0; k < 3; ++k) {
        const int32_t i = indexIn(refs[k], base, size, count);
        if (i < 0) {
            j.null();
        } else {
            j.number(static_cast<int64_t>(i));
        }
    }
    j.endArray();
}

// Sub-materials recurse, so nesting of any depth is printed with the same shape at each level.
void material(Json& j, const Material& m) {
    j.beginObject();
    j.key("colour");
    j.beginArray();
    // Colour components are written as integers from 0 to 255.
    for (uint8_t c : m.colour) j.number(static_cast<int64_t>(c));
    j.endArray();
    j.key("texture");
    j.text(m.textureName);
    j.key("subMaterials");
    j.beginArray();
    for (int32_t i = 0; i < m.subMaterialCount; ++i) material(j, m.subMaterials[i]);
    j.endArray();
    j.endObject();
}

// [top, sub] of a face's material; sub -1 for the top-level material itself.
void faceMaterial(Json& j, const Scene& scene, const Material* m) {
    // Only the top-level materials and their direct sub-materials are searched. A null pointer, or
    // one pointing deeper or outside the tables, ends as null. Each top-level material's sub-array
    // is a separate allocation, which is why indexIn compares addresses.
    for (int32_t t = 0; m && t < scene.materialCount; ++t) {
        const Material& top = scene.materials[t];
        const int32_t sub = m == &top ? -1 : indexIn(m, top.subMaterials, sizeof(Material), top.subMaterialCount);
        if (m == &top || sub >= 0) {
            j.beginArray();
            j.number(static_cast<int64_t>(t));
            j.number(static_cast<int64_t>(sub));
            j.endArray();
            return;
        }
    }
    j.null();
}

// When the load failed, only the status is written, as the help text describes. Faces refer to
// vertices, edges and texture vertices by pointer, and these are turned into indices within the
// same object's own arrays.
void meshJson(Json& j, const Scene& scene, int32_t status) {
    j.beginObject();
    j.key("status");
    j.number(static_cast<int64_t>(status));
    if (status != 0) {
        j.endObject();
        return;
    }
    j.key("materials");
    j.beginArray();
    for (int32_t i = 0; i < scene.materialCount; ++i) material(j, scene.materials[i]);
    j.endArray();
    j.key("cameraCount");
    j.number(static_cast<int64_t>(scene.cameraCount));
    j.key("lightCount");
    j.number(static_cast<int64_t>(scene.lightCount));
    j.key("objects");
    j.beginArray();
    for (int32_t o = 0; o < scene.objectCount; ++o) {
        const MeshObject& obj = scene.objects[o];
        j.beginObject();
        j.key("name");
        j.text(obj.name);
        j.key("materialIndex");
        j.number(static_cast<int64_t>(obj.materialIndex));
        j.key("extentPoints");
        j.beginArray();
        for (const Vector3& p : obj.extentPoints) j.vec(p);
        j.endArray();
        j.key("vertices");
        j.beginArray();
        for (int32_t i = 0; i < obj.vertexCount; ++i) {
            j.beginObject();
            j.key("position");
            j.vec(obj.vertices[i].position);
            j.key("normal");
            j.vec(obj.vertices[i].normal);
            j.endObject();
        }
        j.endArray();
        j.key("edgeFlags");
        j.beginArray();
        for (int32_t i = 0; i < obj.edgeCount; ++i) j.number(static_cast<int64_t>(obj.edges[i].flag));
        j.endArray();
        j.key("texVertices");
        j.beginArray();
        for (int32_t i = 0; i < obj.texVertexCount; ++i) {
            j.beginArray();
            j.number(obj.texVertices[i].u);
            j.number(obj.texVertices[i].v);
            j.endArray();
        }
        j.endArray();
        j.key("faces");
        j.beginArray();
        for (int32_t i = 0; i < obj.faceCount; ++i) {
            const Face& f = obj.faces[i];
            j.beginObject();
            j.key("corners");
            const void* corners[3] = {f.corners[0], f.corners[1], f.corners[2]};
            indexTriple(j, corners, obj.vertices, sizeof(Vertex), obj.vertexCount);
            j.key("edges");
            const void* edges[3] = {f.edges[0], f.edges[1], f.edges[2]};
            indexTriple(j, edges, obj.edges, sizeof(Edge), obj.edgeCount);
            j.key("texCorners");
            // A null first texture corner marks a face without texture coordinates; the other two
            // are then not examined.
            if (f.texCorners[0]) {
                const void* tex[3] = {f.texCorners[0], f.texCorners[1], f.texCorners[2]};
                indexTriple(j, tex, obj.texVertices, sizeof(TexVertex), obj.texVertexCount);
            } else {
                j.null();
            }
            j.key("normal");
            j.vec(f.normal);
            j.key("material");
            faceMaterial(j, scene, f.material);
            j.endObject();
        }
        j.endArray();
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

void vectorKeys(Json& j, const VectorKey* keys, int32_t count) {
    j.beginArray();
    for (int32_t i = 0; i < count; ++i) {
        j.beginObject();
        j.key("frame");
        j.number(static_cast<int64_t>(keys[i].frame));
        j.key("value");
        j.vec(keys[i].value);
        j.endObject();
    }
    j.endArray();
}

// As with the mesh, a failed load writes the status alone.
void animationJson(Json& j, const Animation& a, int32_t status) {
    j.beginObject();
    j.key("status");
    j.number(static_cast<int64_t>(status));
    if (status != 0) {
        j.endObject();
        return;
    }
    j.key("firstFrame");
    j.number(static_cast<int64_t>(a.firstFrame));
    j.key("lastFrame");
    j.number(static_cast<int64_t>(a.lastFrame));
    j.key("frameExtra");
    j.number(static_cast<int64_t>(a.frameExtra));
    j.key("cameras");
    j.beginArray();
    for (int32_t i = 0; i < a.cameraCount; ++i) {
        const Camera& c = a.cameras[i];
        j.beginObject();
        j.key("fov");
        j.floats(c.fovList, c.fovCount);
        j.key("positionKeys");
        vectorKeys(j, c.positionKeys, c.positionKeyCount);
        j.key("targetKeys");
        vectorKeys(j, c.targetKeys, c.targetKeyCount);
        j.endObject();
    }
    j.endArray();
    j.key("lights");
    j.beginArray();
    for (int32_t i = 0; i < a.lightCount; ++i) {
        const Light& l = a.lights[i];
        j.beginObject();
        j.key("kind");
        j.number(static_cast<int64_t>(l.kind));
        j.key("colour");
        j.floats(l.colour, 3);
        j.key("param");
        j.number(l.param);
        j.key("keys");
        vectorKeys(j, l.keys, l.keyCount);
        j.endObject();
    }
    j.endArray();
    j.key("tracks");
    j.beginArray();
    for (int32_t i = 0; i < a.trackCount; ++i) {
        const AnimTrack& t = a.tracks[i];
        j.beginObject();
        j.key("name");
        j.text(t.name);
        j.key("keys");
        j.beginArray();
        for (int32_t k = 0; k < t.keyCount; ++k) {
            j.beginObject();
            j.key("frame");
            j.number(static_cast<int64_t>(t.keys[k].frame));
            j.key("pose");
            j.floats(t.keys[k].pose.m, 16);
            j.endObject();
        }
        j.endArray();
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

// Cameras lacking either position or target keys give null and are never evaluated. evaluateCamera
// writes its results into the scene's camera, so the scene passed in is changed. For each object
// with keys, the index findKey picks for the frame is reported.
void atJson(Json& j, Scene& scene, int32_t frame) {
    j.beginObject();
    j.key("frame");
    j.number(static_cast<int64_t>(frame));
    j.key("cameras");
    j.beginArray();
    for (int32_t i = 0; i < scene.cameraCount; ++i) {
        Camera& c = scene.cameras[i];
        if (c.positionKeyCount < 1 || c.targetKeyCount < 1) {
            j.null();
            continue;
        }
        c.evaluateCamera(frame);
        j.beginObject();
        j.key("position");
        j.vec(c.position);
        j.key("viewMatrix");
        j.floats(c.viewMatrix.m, 16);
        j.endObject();
    }
    j.endArray();
    j.key("objects");
    j.beginArray();
    for (int32_t i = 0; i < scene.objectCount; ++i) {
        const MeshObject& o = scene.objects[i];
        if (o.keyCount < 1) {
            j.null();
            continue;
        }
        j.beginObject();
        j.key("key");
        j.number(static_cast<int64_t>(findKey(o.keys, o.keyCount, frame)));
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

// init gives the animation the mesh's objects before load, so that tracks can be matched to those
// objects. This happens even when the mesh failed, in which case it gets whatever object count the
// reader left. Either failure makes the exit status 1.
int runJson(FILE* out, const char* meshPath, const char* animPath, bool haveFrame, int32_t frame) {
    Scene scene;
    const int32_t meshStatus = scene.loadMesh(meshPath);
    Animation animation;
    int32_t animStatus = 0;
    if (animPath) {
        animation.init(scene.objects, scene.objectCount);
        animStatus = animation.load(animPath);
    }
    std::fflush(stdout);  // the readers' notes come before the report

    Json j(out);
    j.beginObject();
    j.key("mesh");
    meshJson(j, scene, meshStatus);
    if (animPath) {
        j.key("animation");
        animationJson(j, animation, animStatus);
        if (haveFrame) {
            // The animation is lent to the scene only after its own JSON is written, and before
            // atJson, which reads the cameras and object keys through the scene.
            animation.applyTo(scene);
            j.key("at");
            atJson(j, scene, frame);
        }
    }
    j.endObject();
    j.finish();
    return meshStatus == 0 && animStatus == 0 ? 0 : 1;
}

// ---- Summary -------------------------------------------------------------------------------

enum class Kind { unreadable, mesh, animation, unknown };

// All 12 bytes are compared, so the 11-character magic must be followed by a zero byte. A file
// shorter than 12 bytes is unknown.
Kind identify(const char* path) {
    FILE* f = openDataFile(path, "rb");
    if (!f) return Kind::unreadable;
    char magic[12] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    if (got == sizeof magic && std::memcmp(magic, "_vorlinmesh", 12) == 0) return Kind::mesh;
    if (got == sizeof magic && std::memcmp(magic, "_vorlinanim", 12) == 0) return Kind::animation;
    return Kind::unknown;
}

const char* plural(int32_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// A name for the summary: control bytes shown as \xNN, everything else as stored.
std::string shown(const char* name) {
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += *p;
        }
    }
    return out;
}

// Each level indents two more spaces. Labels form a dotted path, so "2.0.1" is sub-material 1 of
// sub-material 0 of material 2.
void printMaterial(FILE* out, const Material& m, const std::string& label, int depth) {
    std::fprintf(out, "%*s[%s] colour %u %u %u, ", 4 + 2 * depth, "", label.c_str(), m.colour[0], m.colour[1],
                 m.colour[2]);
    if (m.textureName) {
        std::fprintf(out, "texture \"%s\"", shown(m.textureName).c_str());
    } else {
        std::fputs("no texture", out);
    }
    if (m.subMaterialCount > 0)
        std::fprintf(out, ", %d %s", m.subMaterialCount, plural(m.subMaterialCount, "sub-material", "sub-materials"));
    std::fputc('\n', out);
    for (int32_t i = 0; i < m.subMaterialCount; ++i)
        printMaterial(out, m.subMaterials[i], label + "." + std::to_string(i), depth + 1);
}

// The summary is printed whatever the status, using the counts the reader left.
void printMesh(FILE* out, const char* path, const Scene& scene, int32_t status) {
    std::fprintf(out, "%s: mesh, status %d\n", path, status);
    std::fprintf(out, "  materials: %d\n", scene.materialCount);
    for (int32_t i = 0; i < scene.materialCount; ++i) printMaterial(out, scene.materials[i], std::to_string(i), 0);
    std::fprintf(out, "  cameras: %d, lights: %d\n", scene.cameraCount, scene.lightCount);
    std::fprintf(out, "  objects: %d\n", scene.objectCount);
    for (int32_t i = 0; i < scene.objectCount; ++i) {
        const MeshObject& o = scene.objects[i];
        std::fprintf(out, "    [%d] \"%s\": material %d, %d %s, %d %s, %d %s, %d %s\n", i, shown(o.name).c_str(),
                     o.materialIndex, o.vertexCount, plural(o.vertexCount, "vertex", "vertices"), o.edgeCount,
                     plural(o.edgeCount, "edge", "edges"), o.faceCount, plural(o.faceCount, "face", "faces"),
                     o.texVertexCount, plural(o.texVertexCount, "texture vertex", "texture vertices"));
    }
}

// The first and last keys are taken as the frame range, which relies on the keys being stored in
// frame order.
void printKeyRange(FILE* out, int32_t count, const VectorKey* keys) {
    std::fprintf(out, "%d %s", count, plural(count, "key", "keys"));
    if (count > 0) std::fprintf(out, " (frames %d to %d)", keys[0].frame, keys[count - 1].frame);
}

// The lists are always printed, but the warnings only follow a successful load.
void printAnimation(FILE* out, const char* path, const char* meshPath, const Scene& scene, const Animation& a,
                    int32_t status) {
    std::fprintf(out, "%s: animation for %s, status %d\n", path, meshPath, status);
    std::fprintf(out, "  frames %d to %d (extra %d)\n", a.firstFrame, a.lastFrame, a.frameExtra);
    std::fprintf(out, "  cameras: %d\n", a.cameraCount);
    for (int32_t i = 0; i < a.cameraCount; ++i) {
        const Camera& c = a.cameras[i];
        std::fprintf(out, "    [%d] %d fov %s, position ", i, c.fovCount, plural(c.fovCount, "value", "values"));
        printKeyRange(out, c.positionKeyCount, c.positionKeys);
        std::fputs(", target ", out);
        printKeyRange(out, c.targetKeyCount, c.targetKeys);
        std::fputc('\n', out);
    }
    std::fprintf(out, "  lights: %d\n", a.lightCount);
    for (int32_t i = 0; i < a.lightCount; ++i) {
        const Light& l = a.lights[i];
        std::fprintf(out, "    [%d] kind %d, colour %g %g %g, param %g, ", i, l.kind, double(l.colour[0]),
                     double(l.colour[1]), double(l.colour[2]), double(l.param));
        printKeyRange(out, l.keyCount, l.keys);
        std::fputc('\n', out);
    }
    std::fprintf(out, "  tracks: %d\n", a.trackCount);
    for (int32_t i = 0; i < a.trackCount; ++i) {
        const AnimTrack& t = a.tracks[i];
        std::fprintf(out, "    [%d] \"%s\": %d %s", i, shown(t.name).c_str(), t.keyCount, plural(t.keyCount, "key", "keys"));
        if (t.keyCount > 0) std::fprintf(out, " (frames %d to %d)", t.keys[0].frame, t.keys[t.keyCount - 1].frame);
        std::fputc('\n', out);
    }
    if (status != 0) return;

    // What the demo relies on when it draws the scene.
    for (int32_t i = 0; i < a.trackCount; ++i)
        if (a.tracks[i].keyCount < 1) std::fprintf(out, "  warning: track \"%s\" has no keys\n", shown(a.tracks[i].name).c_str());
    for (int32_t i = 0; i < a.cameraCount; ++i) {
        if (a.cameras[i].positionKeyCount < 1) std::fprintf(out, "  warning: camera %d has no position keys\n", i);
        if (a.cameras[i].targetKeyCount < 1) std::fprintf(out, "  warning: camera %d has no target keys\n", i);
    }
    // A camera or light count that differs between the mesh and its animation gets a warning.
    if (a.cameraCount != scene.cameraCount)
        std::fprintf(out, "  warning: the mesh has %d %s, the animation %d\n", scene.cameraCount,
                     plural(scene.cameraCount, "camera", "cameras"), a.cameraCount);
    if (a.lightCount != scene.lightCount)
        std::fprintf(out, "  warning: the mesh has %d %s, the animation %d\n", scene.lightCount,
                     plural(scene.lightCount, "light", "lights"), a.lightCount);
}

// The mesh beside an animation: the same name without its final 'a' before the extension.
std::string besideMesh(const std::string& animPath) {
    // Example: "data/amorpa.qzt" cuts off the 'a' before the dot, giving "data/amorp.qzt". In
    // "v1.2/amorpa" the only dot lies before the last slash, so the name ends at the string's end
    // and gives "v1.2/amorp". A name not ending in 'a' or 'A' gives "", which the caller treats as
    // no mesh found.
    const size_t dot = animPath.rfind('.');
    const size_t slash = animPath.find_last_of("/\\");
    const size_t end = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? animPath.size() : dot;
    if (end == 0 || (animPath[end - 1] != 'a' && animPath[end - 1] != 'A')) return "";
    return animPath.substr(0, end - 1) + animPath.substr(end);
}

// `lastMesh` remembers the most recent mesh named on the command line, whether or not it loaded,
// and every later animation is read against it. The mesh is loaded again for each animation.
// Unreadable or unknown files clear `allLoaded` but do not stop the run.
int runSummary(FILE* out, const std::vector<const char*>& files) {
    bool allLoaded = true;
    std::string lastMesh;
    for (const char* path : files) {
        std::fflush(out);  // keep each file's report next to the readers' lines for it
        const Kind kind = identify(path);
        if (kind == Kind::unreadable || kind == Kind::unknown) {
            std::fprintf(out, "%s: %s\n", path,
                         kind == Kind::unreadable ? "cannot be opened" : "neither a mesh nor an animation file");
            allLoaded = false;
            continue;
        }
        if (kind == Kind::mesh) {
            Scene scene;
            const int32_t status = scene.loadMesh(path);
            // Standard output now goes to standard error. Flushing it here puts this file's reader
            // notes ahead of its summary.
            std::fflush(stdout);
            printMesh(out, path, scene, status);
            allLoaded = allLoaded && status == 0;
            lastMesh = path;
            continue;
        }
        std::string meshPath = lastMesh;
        if (meshPath.empty()) {
            meshPath = besideMesh(path);
            // The guessed sibling is used only if it is itself a mesh file.
            if (meshPath.empty() || identify(meshPath.c_str()) != Kind::mesh) {
                std::fprintf(out, "%s: animation; its tracks are named after a mesh's objects: give the mesh before it\n",
                             path);
                allLoaded = false;
                continue;
            }
        }
        Scene scene;
        const int32_t meshStatus = scene.loadMesh(meshPath.c_str());
        Animation animation;
        animation.init(scene.objects, scene.objectCount);
        const int32_t status = animation.load(path);
        std::fflush(stdout);
        // The mesh failure is reported, and the animation summary is still printed, read against
        // whatever the failed mesh left.
        if (meshStatus != 0) std::fprintf(out, "%s: its mesh %s failed to load (status %d)\n", path, meshPath.c_str(), meshStatus);
        printAnimation(out, path, meshPath.c_str(), scene, animation, status);
        allLoaded = allLoaded && status == 0 && meshStatus == 0;
    }
    return allLoaded ? 0 : 1;
}

// Unlike flashcheck's --fps parsing, strtol here accepts leading space, a sign and negative
// frames. Trailing text, overflow and values outside int32 are rejected.
bool parseFrame(const char* text, int32_t& frame) {
    if (!text || !*text) return false;
    char* end;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    frame = static_cast<int32_t>(v);
    return true;
}

int usage(const char* problem) {
    std::fprintf(stderr, "qztinfo: %s\nTry 'qztinfo --help'.\n", problem);
    return 2;
}

}  // namespace

// Options may be mixed with files in any order. An empty argument or a lone "-" is a file, and
// after "--" every argument is. A later --frame replaces an earlier one.
int main(int argc, char** argv) {
    bool json = false, haveFrame = false;
    int32_t frame = 0;
    std::vector<const char*> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(argv[i]);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(helpText, stdout);
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--frame" || arg.rfind("--frame=", 0) == 0) {
            // Eight characters are skipped, the length of "--frame=". A trailing "--frame" with no
            // value yields nullptr, which parseFrame rejects.
            const char* value = arg == "--frame" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 8;
            if (!parseFrame(value, frame)) return usage("--frame needs a whole number");
            haveFrame = true;
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (files.empty()) return usage("no files given");
    if (!json && haveFrame) return usage("--frame belongs to --json");
    if (json && files.size() > 2) return usage("--json takes one mesh and at most one animation");
    if (json && haveFrame && files.size() < 2) return usage("--frame needs an animation file");

    // This is set up only after argument checking, so help text and usage errors reach the
    // original standard output and standard error directly.
    FILE* out = openReportStream();
    if (!out) {
        std::perror("qztinfo");
        return 2;
    }
    const int result = json ? runJson(out, files[0], files.size() > 1 ? files[1] : nullptr, haveFrame, frame)
                            : runSummary(out, files);
    // The readers' last notes, now on standard error, are flushed before the report stream is
    // checked and closed.
    std::fflush(stdout);
    // A report that could not be fully written turns any result into exit status 2.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    std::fclose(out);
    return written ? result : 2;
}
