// Seed corpus for the mesh and animation harnesses, made by the writers: scene_fuzz_seeds
// mesh|anim DIR writes a handful of files shaped like the demo's own into DIR.
#include "tools/writers/QztWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The texture corners reuse the vertex indices, and the edge indices are always 0, 1 and 2.
qzt::FaceDesc face(int16_t a, int16_t b, int16_t c, int8_t sub) {
    qzt::FaceDesc f;
    f.corners = {a, b, c};
    f.edges = {0, 1, 2};
    f.subMaterial = sub;
    f.texCorners = {a, b, c};
    return f;
}

// Four vertices make two faces that share vertices 1 and 2. The second face names sub-material 5.
// When textured, the coordinates include 1.5, -1 and 2, which lie outside 0 to 1.
qzt::ObjectDesc quad(const char* name, int16_t material, bool textured) {
    qzt::ObjectDesc o;
    o.name = name;
    o.materialIndex = material;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    o.edgeFlags = {1, 0, 1};
    o.faces = {face(0, 1, 2, 0), face(1, 3, 2, 5)};
    if (textured) o.texVertices = {{0, 0}, {1.5f, 0}, {0, 1}, {-1, 2}};
    return o;
}

// Material 1 has three sub-materials: one nested, and one whose stored count is -1. "tri" uses
// material index -1. empty.qzt comes from a default MeshDesc.
bool writeMeshSeeds(const std::string& dir) {
    qzt::MeshDesc full;
    full.materials.resize(2);
    full.materials[0].colour = {200, 100, 50};
    full.materials[0].texture = "wood.tga";
    full.materials[1].subMaterials.resize(3);
    full.materials[1].subMaterials[1].subMaterials.resize(1);
    full.materials[1].subMaterials[2].storedSubMaterialCount = -1;
    full.cameraCount = 1;
    full.lightCount = 2;
    full.objects = {quad("body", 1, true), quad("wheel", 0, false), quad("tri", -1, true)};

    qzt::MeshDesc plain;
    plain.objects = {quad("a", -1, false)};

    return qzt::writeMeshFile(dir + "/full.qzt", full) && qzt::writeMeshFile(dir + "/plain.qzt", plain) &&
           qzt::writeMeshFile(dir + "/empty.qzt", qzt::MeshDesc());
}

// "body" has two tracks, "wheel" has a track with no keys, and the second camera has a position
// key but no target keys.
bool writeAnimSeeds(const std::string& dir) {
    qzt::AnimDesc full;
    full.firstFrame = 0;
    full.lastFrame = 600;
    qzt::CameraDesc& c = full.cameras.emplace_back();
    c.fov = {0.7f, 0.8f};
    c.positionKeys = {{0, {0, -100, 20}}, {300, {50, -80, 20}}};
    c.targetKeys = {{0, {0, 0, 0}}, {200, {0, -100, 20}}};
    full.cameras.emplace_back().positionKeys = {{0, {1, 1, 1}}};
    qzt::LightDesc& l = full.lights.emplace_back();
    l.kind = 1;
    l.colour = {1, 1, 1};
    l.keys = {{0, {0, 0, 100}}};
    full.tracks.push_back({1, "body", {{0, {}}, {10, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}}}});
    full.tracks.push_back({1, "wheel", {}});
    full.tracks.push_back({1, "body", {{5, {}}}});
    full.tracks.push_back({1, "tri", {{0, {}}}});

    qzt::AnimDesc empty;
    return qzt::writeAnimFile(dir + "/full.qzt", full) && qzt::writeAnimFile(dir + "/empty.qzt", empty);
}

}  // namespace

// Prints the usage and returns 2 unless there are exactly two arguments and the first is mesh or
// anim. A failed write is reported with the folder name and returns 1.
int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "mesh") != 0 && std::strcmp(argv[1], "anim") != 0)) {
        std::fprintf(stderr, "usage: scene_fuzz_seeds mesh|anim DIR\n");
        return 2;
    }
    const bool ok = std::strcmp(argv[1], "mesh") == 0 ? writeMeshSeeds(argv[2]) : writeAnimSeeds(argv[2]);
    if (!ok) std::perror(argv[2]);
    return ok ? 0 : 1;
}
