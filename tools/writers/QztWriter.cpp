// Byte-exact writers for mesh and animation files (little-endian, no padding).
#include "tools/writers/QztWriter.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace qzt {

// Every other writer funnels through this append, so bytes_ always holds the fields in the order
// the calls were made.
ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
}

ByteWriter& ByteWriter::i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }

// The cast to uint16_t keeps the two's-complement bits, then the low byte goes first: -2 becomes
// 0xfffe and is written as fe ff.
ByteWriter& ByteWriter::i16(int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    u8(static_cast<uint8_t>(u & 0xff));
    return u8(static_cast<uint8_t>(u >> 8));
}

// memcpy copies the IEEE bits without breaking aliasing rules, and the shifts emit them low byte
// first whatever the host's byte order.
ByteWriter& ByteWriter::f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::vec3(const Vector3& v) { return f32(v.x).f32(v.y).f32(v.z); }

ByteWriter& ByteWriter::str(const std::string& s) {
    bytes_ += s;
    return u8(0);
}

ByteWriter& ByteWriter::raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}

// The assert fires only in builds without NDEBUG.
ByteWriter& ByteWriter::count(size_t n) {
    assert(n <= 32767 && "a list of the scene formats holds at most 32767 entries");
    return i16(static_cast<int16_t>(n));
}

namespace {

// A material record is its colour, its texture name, its sub-material count and then its
// sub-material records, written depth-first by recursion.
void writeMaterial(ByteWriter& w, const MaterialDesc& m) {
    w.u8(m.colour[0]).u8(m.colour[1]).u8(m.colour[2]).str(m.texture);
    if (m.storedSubMaterialCount) {
        w.i16(*m.storedSubMaterialCount);
    } else {
        w.count(m.subMaterials.size());
    }
    for (const MaterialDesc& sub : m.subMaterials) writeMaterial(w, sub);
}

// The eight extent points carry no count, so the reader must take exactly eight of them.
void writeObject(ByteWriter& w, const ObjectDesc& o) {
    w.i16(o.materialIndex).str(o.name);
    for (const Vector3& p : o.extentPoints) w.vec3(p);
    w.count(o.vertices.size());
    for (const Vector3& p : o.vertices) w.vec3(p);
    w.count(o.edgeFlags.size());
    for (uint8_t f : o.edgeFlags) w.u8(f);
    w.count(o.faces.size());
    for (const FaceDesc& f : o.faces) {
        for (int16_t c : f.corners) w.i16(c);
        for (int16_t e : f.edges) w.i16(e);
        w.i8(f.subMaterial);
    }
    // The texture-vertex count is always written, even as 0. The per-face texture indices follow
    // only when it is non-zero, and each face supplies three of them.
    w.count(o.texVertices.size());
    if (!o.texVertices.empty()) {
        for (const TexVertexDesc& t : o.texVertices) w.f32(t.u).f32(t.v);
        for (const FaceDesc& f : o.faces)
            for (int16_t c : f.texCorners) w.i16(c);
    }
    // Each face's normals are written after all of its face records: the face normal, then the
    // corner normals reversed into the file's C, B, A order.
    for (const FaceDesc& f : o.faces)
        w.vec3(f.normal).vec3(f.cornerNormals[2]).vec3(f.cornerNormals[1]).vec3(f.cornerNormals[0]);
}

void writeVectorKeys(ByteWriter& w, const std::vector<VectorKeyDesc>& keys) {
    w.count(keys.size());
    for (const VectorKeyDesc& k : keys) w.i16(k.frame).vec3(k.value);
}

// fclose is checked as well as fwrite, because buffered data can still fail to reach the file at
// close. The file is reported as written only if both succeed.
bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    return wrote && closed;
}

}  // namespace

std::string meshBytes(const MeshDesc& mesh) {
    ByteWriter w;
    // The 11 magic characters plus the 0 byte form a 12-byte tag ahead of the reserved int16.
    w.raw(std::string("_vorlinmesh", 11)).u8(0).i16(mesh.reserved);
    w.count(mesh.materials.size());
    for (const MaterialDesc& m : mesh.materials) writeMaterial(w, m);
    // The object count is written before the camera and light counts, but the object records come
    // only after both.
    w.count(mesh.objects.size()).i16(mesh.cameraCount).i16(mesh.lightCount);
    for (const ObjectDesc& o : mesh.objects) writeObject(w, o);
    return w.bytes();
}

bool writeMeshFile(const std::string& path, const MeshDesc& mesh) {
    return writeFile(path, meshBytes(mesh));
}

// Elements 0-2, 4-6, 8-10 and 12-14 of m.m are taken, and the fourth of each group of four is
// skipped.
std::array<float, 12> poseFloats(const Matrix4& m) {
    return {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6],
            m.m[8], m.m[9], m.m[10], m.m[12], m.m[13], m.m[14]};
}

std::string animBytes(const AnimDesc& anim) {
    ByteWriter w;
    w.raw(std::string("_vorlinanim", 11)).u8(0).i16(anim.reserved);
    w.i16(anim.firstFrame).i16(anim.lastFrame).i16(anim.frameExtra);
    w.count(anim.cameras.size()).count(anim.lights.size());
    for (const CameraDesc& c : anim.cameras) {
        w.count(c.fov.size());
        for (float f : c.fov) w.f32(f);
        writeVectorKeys(w, c.positionKeys);
        writeVectorKeys(w, c.targetKeys);
    }
    for (const LightDesc& l : anim.lights) {
        w.i16(l.kind).f32(l.colour[0]).f32(l.colour[1]).f32(l.colour[2]).f32(l.param);
        writeVectorKeys(w, l.keys);
    }
    // No track count is written. The track blocks simply run on until the closing int16 0.
    for (const TrackDesc& t : anim.tracks) {
        w.i16(t.marker).str(t.name).count(t.keys.size());
        for (const PoseKeyDesc& k : t.keys) {
            w.i16(k.frame);
            for (float f : k.pose) w.f32(f);
        }
    }
    // This 0 sits where the next track's marker would be read.
    if (anim.endMarker) w.i16(0);
    return w.bytes();
}

bool writeAnimFile(const std::string& path, const AnimDesc& anim) {
    return writeFile(path, animBytes(anim));
}

}  // namespace qzt
