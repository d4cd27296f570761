// Writers for the two binary scene formats: mesh files ("_vorlinmesh") and animation files
// ("_vorlinanim"), byte-exact, from plain in-memory descriptions. The content generators,
// the tests and the fuzz seeds all write their files through here, so the readers always see
// files shaped like the real ones.
//
// Usage:
//     qzt::MeshDesc mesh;
//     qzt::MaterialDesc& wood = mesh.materials.emplace_back();
//     wood.colour = {255, 128, 0}; wood.texture = "wood.tga";
//     qzt::ObjectDesc& box = mesh.objects.emplace_back();
//     box.name = "box"; box.materialIndex = 0; ...
//     qzt::writeMeshFile("data/box.qzt", mesh);       // or qzt::meshBytes(mesh)
//
// Everything is written in the order the file stores it; nothing is reordered or repaired,
// so a description may also hold values the reader must reject. The demo's reader loads a
// file only when every face's vertex, edge and texture-vertex indices lie inside its object's
// lists, the material index is -1 or names a top-level material, a face of a material with
// sub-materials has a sub-material id of 0 or more, object names are at most 255 bytes and
// texture names at most 1023.
//
// Every list becomes a signed 16-bit count: a list longer than 32767 entries cannot be
// written (assert). For layouts the descriptions cannot express (negative counts, files cut
// short), build the bytes with ByteWriter or edit the result of meshBytes / animBytes.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzt {

// Little-endian appender for hand-built or deliberately broken files.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& i8(int8_t v);
    ByteWriter& i16(int16_t v);
    ByteWriter& f32(float v);
    ByteWriter& vec3(const Vector3& v);
    // The bytes of `s` followed by one 0 byte.
    ByteWriter& str(const std::string& s);
    ByteWriter& raw(const std::string& bytes);
    // A list size as the file's int16 count; asserts that it fits.
    ByteWriter& count(size_t n);

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// ---- Mesh files ----------------------------------------------------------------------------

struct MaterialDesc {
    std::array<uint8_t, 3> colour{};       // red, green, blue bytes
    std::string texture;                   // texture file name as stored; "" for none
    std::vector<MaterialDesc> subMaterials;
    // When set, this value is written as the sub-material count instead of the list's size
    // (the records of subMaterials are still written). A count of 0 or below means the record
    // ends after the count, so pair a negative value with an empty list.
    std::optional<int16_t> storedSubMaterialCount;
};

// One triangle, in the file's own order.
struct FaceDesc {
    // Vertex indices A, B, C as the file stores them. The reader keeps them reversed
    // (C, B, A), which is the order the renderers walk.
    std::array<int16_t, 3> corners{};
    std::array<int16_t, 3> edges{};        // edge indices 1, 2, 3, in file order
    int8_t subMaterial = 0;                // sub-material id, taken modulo the material's count
    // Texture-vertex indices A', B', C' in file order; written only when the object has
    // texture vertices.
    std::array<int16_t, 3> texCorners{};
    Vector3 normal{0.0f, 0.0f, 1.0f};      // the face normal
    // cornerNormals[i] is the normal of the vertex corners[i]. The file stores them after the
    // face normal in the order C, B, A; the writer takes care of that.
    std::array<Vector3, 3> cornerNormals{{{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}}};
};

struct TexVertexDesc {
    float u = 0.0f;  // as stored: the reader clamps u to [0, 1]
    float v = 0.0f;  // as stored: the reader keeps 1 - v, clamped to [0, 1]
};

struct ObjectDesc {
    int16_t materialIndex = -1;            // -1: none (faces then take the first material)
    std::string name;                      // up to 255 bytes in a valid file
    std::array<Vector3, 8> extentPoints{};
    std::vector<Vector3> vertices;
    std::vector<uint8_t> edgeFlags;        // one byte per edge
    std::vector<FaceDesc> faces;
    // Empty: the object has no texture coordinates and the faces' texCorners are not written.
    std::vector<TexVertexDesc> texVertices;
};

struct MeshDesc {
    int16_t reserved = 0;                  // the two bytes after the magic, not interpreted
    std::vector<MaterialDesc> materials;   // top-level materials
    int16_t cameraCount = 0;               // the file holds only the counts
    int16_t lightCount = 0;
    std::vector<ObjectDesc> objects;
};

std::string meshBytes(const MeshDesc& mesh);
// Writes meshBytes(mesh) to `path` (a real path, not a data path). False when it fails.
bool writeMeshFile(const std::string& path, const MeshDesc& mesh);

// ---- Animation files -----------------------------------------------------------------------

struct VectorKeyDesc {
    int16_t frame = 0;
    Vector3 value{0.0f, 0.0f, 0.0f};
};

struct CameraDesc {
    std::vector<float> fov;
    std::vector<VectorKeyDesc> positionKeys;
    std::vector<VectorKeyDesc> targetKeys;
};

struct LightDesc {
    int16_t kind = 0;
    std::array<float, 3> colour{};
    float param = 0.0f;
    std::vector<VectorKeyDesc> keys;
};

struct PoseKeyDesc {
    int16_t frame = 0;
    // f0..f11: rows 0 to 2 are the images of the x, y and z axes, row 3 the translation.
    std::array<float, 12> pose{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// The twelve stored floats of an affine matrix (its fourth column is dropped).
std::array<float, 12> poseFloats(const Matrix4& m);

struct TrackDesc {
    int16_t marker = 1;                    // the block marker; 0 would end the file early
    std::string name;                      // the scene object it drives
    std::vector<PoseKeyDesc> keys;
};

struct AnimDesc {
    int16_t reserved = 0;
    int16_t firstFrame = 0;
    int16_t lastFrame = 0;
    int16_t frameExtra = 0;
    std::vector<CameraDesc> cameras;
    std::vector<LightDesc> lights;
    std::vector<TrackDesc> tracks;         // object blocks in file order
    bool endMarker = true;                 // false leaves out the closing int16 0
};

std::string animBytes(const AnimDesc& anim);
bool writeAnimFile(const std::string& path, const AnimDesc& anim);

}  // namespace qzt
