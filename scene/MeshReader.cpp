// The mesh reader: fills an empty Scene from a "_vorlinmesh" file in one forward pass.
//
// Records are obtained empty and counts are stored only together with their arrays, so a load
// that stops part-way leaves a scene that is still destroyed cleanly. Input outside the format
// (a file that ends early, a name over its limit, an index outside its list) stops the load
// with status 2 and a perror-style line; nothing is read or written out of bounds.
#include "base/DataFile.h"
#include "gfx/TextureRegistry.h"
#include "scene/BinaryReader.h"
#include "scene/Scene.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t objectNameLimit = 255;    // bytes, without the 0 byte
constexpr size_t textureNameLimit = 1023;  // bytes, without the 0 byte
// Materials nest to any depth in the format, but each level costs a stack frame to read and
// to release, so a chain deeper than this is treated as a corrupt file.
constexpr int materialDepthLimit = 256;

// An array of `count` value-initialised records, or null for a negative count or no memory.
template <typename T>
T* obtain(int32_t count) {
    if (count < 0) return nullptr;
    return new (std::nothrow) T[count]();
}

// The diagnostic for a list that could not be obtained: a negative count is a bad file,
// anything else is memory.
void reportNoList(const char* text, int32_t count) { reportError(text, count < 0 ? EINVAL : ENOMEM); }

char* copyString(const char* s, size_t length) {
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) std::memcpy(copy, s, length + 1);
    return copy;
}

class MeshLoader {
public:
    MeshLoader(Scene& scene, FILE* file) : scene_(scene), in_(file) {}

    int32_t load();

private:
    int32_t readMaterial(Material& material, int depth);
    int32_t readObject(MeshObject& object);
    int32_t readFaces(MeshObject& object, int16_t materialIndex);
    int32_t readTexVertices(MeshObject& object);
    int32_t readNormals(MeshObject& object);

    int32_t endOfFile() {
        reportUnexpectedEnd(in_.file());
        return 2;
    }
    static int32_t corrupted() {
        reportCorrupted();
        return 2;
    }

    Scene& scene_;
    BinaryReader in_;
    char textureName_[textureNameLimit + 1];
};

int32_t MeshLoader::load() {
    char magic[12];
    if (!in_.bytes(magic, sizeof magic) || std::memcmp(magic, "_vorlinmesh", 12) != 0) {
        reportError("This is not a valid mesh file\n", EINVAL);
        return 1;
    }
    int16_t reserved, materialCount;
    if (!in_.i16(reserved) || !in_.i16(materialCount)) return endOfFile();

    Material* materials = obtain<Material>(materialCount);
    if (!materials) {
        reportNoList("Not enough memory", materialCount);
        return 2;
    }
    scene_.materials = materials;
    scene_.materialCount = materialCount;
    for (int32_t i = 0; i < scene_.materialCount; ++i) {
        if (readMaterial(scene_.materials[i], 0) != 0) {
            std::perror("readmaterial");  // keeps the error number of the line before it
            return 2;
        }
    }

    int16_t objectCount, cameraCount, lightCount;
    if (!in_.i16(objectCount) || !in_.i16(cameraCount) || !in_.i16(lightCount)) return endOfFile();
    if (!(scene_.objects = obtain<MeshObject>(objectCount))) {
        reportNoList("geomobj", objectCount);
        return 2;
    }
    scene_.objectCount = objectCount;
    if (!(scene_.cameras = obtain<Camera>(cameraCount))) {
        reportNoList("cam", cameraCount);
        return 2;
    }
    scene_.cameraCount = cameraCount;
    if (!(scene_.lights = obtain<Light>(lightCount))) {
        reportNoList("light", lightCount);
        return 2;
    }
    scene_.lightCount = lightCount;

    for (int32_t i = 0; i < scene_.objectCount; ++i) {
        const int32_t status = readObject(scene_.objects[i]);
        if (status != 0) return status;
    }
    return 0;
}

// One material record and, depth first, its sub-materials. 0, or 2 after writing its line.
int32_t MeshLoader::readMaterial(Material& material, int depth) {
    if (depth >= materialDepthLimit) return corrupted();
    if (!in_.bytes(material.colour, 3)) return endOfFile();

    // One buffer for every level: the name is copied before the sub-materials are read.
    char* name = textureName_;
    size_t length;
    switch (in_.string(name, textureNameLimit, length)) {
    case BinaryReader::StringStatus::endOfFile: return endOfFile();
    case BinaryReader::StringStatus::tooLong: return corrupted();
    case BinaryReader::StringStatus::ok: break;
    }
    if (length > 0) {
        if (!(material.textureName = copyString(name, length))) {
            reportError("Not enough memory", ENOMEM);
            return 2;
        }
        // A texture the registry cannot load leaves the material untextured; it has already
        // said why, and the mesh still loads.
        if (scene_.textureRegistry) material.texture = scene_.textureRegistry->getTexture(name);
    }

    int16_t subCount;
    if (!in_.i16(subCount)) return endOfFile();
    if (subCount <= 0) return 0;
    if (!(material.subMaterials = obtain<Material>(subCount))) {
        reportError("Not enough memory", ENOMEM);
        return 2;
    }
    material.subMaterialCount = subCount;
    for (int32_t i = 0; i < subCount; ++i) {
        const int32_t status = readMaterial(material.subMaterials[i], depth + 1);
        if (status != 0) return status;
    }
    return 0;
}

int32_t MeshLoader::readObject(MeshObject& object) {
    int16_t materialIndex;
    if (!in_.i16(materialIndex)) return endOfFile();
    if (materialIndex != -1 && (materialIndex < 0 || materialIndex >= scene_.materialCount))
        return corrupted();
    object.materialIndex = materialIndex;

    char name[objectNameLimit + 1];
    size_t length;
    switch (in_.string(name, objectNameLimit, length)) {
    case BinaryReader::StringStatus::endOfFile: return endOfFile();
    case BinaryReader::StringStatus::tooLong: return corrupted();
    case BinaryReader::StringStatus::ok: break;
    }
    if (!(object.name = copyString(name, length))) {
        reportError("name", ENOMEM);
        return 2;
    }

    for (Vector3& p : object.extentPoints)
        if (!in_.vec3(p)) return endOfFile();

    int16_t vertexCount;
    if (!in_.i16(vertexCount)) return endOfFile();
    if (!(object.vertices = obtain<Vertex>(vertexCount))) {
        reportNoList("vertlist", vertexCount);
        return 2;
    }
    object.vertexCount = vertexCount;
    for (int32_t i = 0; i < vertexCount; ++i)
        if (!in_.vec3(object.vertices[i].position)) return endOfFile();

    int16_t edgeCount;
    if (!in_.i16(edgeCount)) return endOfFile();
    if (!(object.edges = obtain<Edge>(edgeCount))) {
        reportNoList("edgelist", edgeCount);
        return 2;
    }
    object.edgeCount = edgeCount;
    for (int32_t i = 0; i < edgeCount; ++i)
        if (!in_.u8(object.edges[i].flag)) return endOfFile();

    int32_t status = readFaces(object, materialIndex);
    if (status == 0) status = readTexVertices(object);
    if (status == 0) status = readNormals(object);
    return status;
}

// The face records: corners kept in reverse file order, edges in file order, and the face's
// material from the object's material index and the face's sub-material id.
int32_t MeshLoader::readFaces(MeshObject& object, int16_t materialIndex) {
    int16_t faceCount;
    if (!in_.i16(faceCount)) return endOfFile();
    if (!(object.faces = obtain<Face>(faceCount))) {
        reportNoList("facelist", faceCount);
        return 2;
    }
    object.faceCount = faceCount;

    for (int32_t f = 0; f < faceCount; ++f) {
        int16_t corner[3], edge[3];
        int8_t subId;
        for (int16_t& c : corner)
            if (!in_.i16(c)) return endOfFile();
        for (int16_t& e : edge)
            if (!in_.i16(e)) return endOfFile();
        if (!in_.i8(subId)) return endOfFile();
        for (int k = 0; k < 3; ++k)
            if (corner[k] < 0 || corner[k] >= object.vertexCount || edge[k] < 0 || edge[k] >= object.edgeCount)
                return corrupted();

        Face& face = object.faces[f];
        for (int k = 0; k < 3; ++k) {
            face.corners[k] = &object.vertices[corner[2 - k]];
            face.edges[k] = &object.edges[edge[k]];
        }

        if (materialIndex == -1) {
            face.material = scene_.materialCount > 0 ? &scene_.materials[0] : nullptr;
            std::printf("obj '%s' face %d has no material!\n", object.name, static_cast<int>(f));
        } else {
            Material& top = scene_.materials[materialIndex];
            if (top.subMaterialCount > 0) {
                // A negative id would pick a record before the array.
                if (subId < 0) return corrupted();
                face.material = &top.subMaterials[subId % top.subMaterialCount];
            } else {
                face.material = &top;
            }
        }
    }
    return 0;
}

float clampUnit(float value) {
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

// The texture vertices (u clamped, v flipped and clamped) and each face's texture corners,
// reversed like its corners. Without texture vertices neither list is in the file.
int32_t MeshLoader::readTexVertices(MeshObject& object) {
    int16_t texCount;
    if (!in_.i16(texCount)) return endOfFile();
    if (texCount == 0) return 0;
    if (!(object.texVertices = obtain<TexVertex>(texCount))) {
        reportNoList("tvertlist", texCount);
        return 2;
    }
    object.texVertexCount = texCount;
    for (int32_t i = 0; i < texCount; ++i) {
        float u, v;
        if (!in_.f32(u) || !in_.f32(v)) return endOfFile();
        object.texVertices[i].u = clampUnit(u);
        object.texVertices[i].v = clampUnit(1.0f - v);
    }
    for (int32_t f = 0; f < object.faceCount; ++f) {
        int16_t corner[3];
        for (int16_t& c : corner) {
            if (!in_.i16(c)) return endOfFile();
            if (c < 0 || c >= texCount) return corrupted();
        }
        for (int k = 0; k < 3; ++k) object.faces[f].texCorners[k] = &object.texVertices[corner[2 - k]];
    }
    return 0;
}

// Each face's normal block: the face normal, then the normals of its stored corners in order.
// A vertex shared by several faces keeps the normal of the last of them.
int32_t MeshLoader::readNormals(MeshObject& object) {
    for (int32_t f = 0; f < object.faceCount; ++f) {
        Face& face = object.faces[f];
        Vector3 normals[4];
        for (Vector3& n : normals)
            if (!in_.vec3(n)) return endOfFile();
        face.normal = normals[0];
        for (int k = 0; k < 3; ++k) face.corners[k]->normal = normals[k + 1];
    }
    return 0;
}

}  // namespace

int32_t Scene::loadMesh(const char* path) {
    assert(!objects && !materials && !cameras && !lights && "a scene is loaded only once");
    FILE* file = openDataFile(path, "rb");
    if (!file) {
        std::perror("Unable to open file");
        return 1;
    }
    FileCloser closer(file);
    MeshLoader loader(*this, file);
    return loader.load();
}
