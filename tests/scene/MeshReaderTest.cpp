// The mesh reader on files made by the writers: the mapping of every record onto the scene,
// the face material rule, the status codes with their lines, and input outside the format.
#include "scene/Scene.h"
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Everything one loadMesh call leaves behind besides the scene: its status and the full text it
// printed on each stream, so tests can compare whole diagnostics rather than fragments.
struct LoadResult {
    int32_t status;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Writes `bytes` as data/mesh.qzt in a fresh folder and loads it into `scene` through the
// demo's own backslash path.
LoadResult loadBytes(Scene& scene, const std::string& bytes) {
    // The file is written under a forward-slash path but opened below with a backslash path, so
    // these loads succeed only if loadMesh resolves that separator itself.
    TempDir dir;
    dir.write("data/mesh.qzt", bytes);
    // While this object is in scope, the relative path handed to loadMesh resolves inside the
    // fresh folder.
    ScopedWorkingDirectory cwd(dir.path());
    // Both captures start before the call so that every line the reader prints is caught; each is
    // ended by its matching GetCaptured call before the function returns.
    CaptureStdout();
    CaptureStderr();
    const int32_t status = scene.loadMesh("data\\mesh.qzt");
    // Braced initialisation evaluates left to right, so stdout is collected before stderr, and
    // both are collected before the temporary folder is removed.
    LoadResult r{status, GetCapturedStdout(), GetCapturedStderr()};
    return r;
}

// Edges default to the object's first three edges and texture corners to the vertex indices, so a
// face is valid for any object with at least three vertices, three edges and as many texture
// vertices as its highest corner index.
qzt::FaceDesc face(int16_t a, int16_t b, int16_t c, int8_t sub = 0) {
    qzt::FaceDesc f;
    f.corners = {a, b, c};
    f.edges = {0, 1, 2};
    f.subMaterial = sub;
    f.texCorners = {a, b, c};
    return f;
}

// Three materials (the last with three sub-materials) and an object of four vertices and two
// faces that share vertices 1 and 2, with texture coordinates.
qzt::MeshDesc sampleMesh() {
    qzt::MeshDesc mesh;
    // A nonzero reserved value; the status-0 load below shows the reader does not require this
    // field to be zero.
    mesh.reserved = 0x7fff;
    mesh.materials.resize(3);
    mesh.materials[0].colour = {10, 20, 30};
    mesh.materials[1].colour = {40, 50, 60};
    mesh.materials[1].texture = "maps\\Wood.tga";
    // Material 2 has three sub-materials, which is the divisor for the face sub-material ids
    // chosen below.
    mesh.materials[2].subMaterials.resize(3);
    mesh.materials[2].subMaterials[2].colour = {7, 8, 9};
    mesh.materials[2].subMaterials[2].subMaterials.resize(1);  // loaded, used by no face
    // Only the camera and light counts are written; the loaded records are expected to be empty.
    mesh.cameraCount = 2;
    mesh.lightCount = 3;

    qzt::ObjectDesc& o = mesh.objects.emplace_back();
    o.materialIndex = 2;
    o.name = "plate";
    // Point i is (i, -i, 0.5), so point 7 reads back as (7, -7), which is what the test checks.
    for (int i = 0; i < 8; ++i) o.extentPoints[i] = {float(i), float(-i), 0.5f};
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Distinct flags let the test tell which edge a face pointer lands on.
    o.edgeFlags = {1, 2, 4};
    // Sub-material ids 5 and 1 with three sub-materials give 5 % 3 = 2 and 1 % 3 = 1.
    o.faces = {face(0, 1, 2, 5), face(1, 3, 2, 1)};
    // Face 0 lists its edges as 2, 0, 1; because edges keep file order, f0.edges[0] is edge 2 and
    // f0.edges[2] is edge 1.
    o.faces[0].edges = {2, 0, 1};
    o.faces[0].normal = {0, 0, 1};
    // Each corner normal has a distinct x value from 1 to 6, so the vertex-normal checks reveal
    // which face and corner was written last.
    o.faces[0].cornerNormals = {{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};  // vertices 0, 1, 2
    o.faces[1].normal = {0, 0, -1};
    o.faces[1].cornerNormals = {{{4, 0, 0}, {5, 0, 0}, {6, 0, 0}}};  // vertices 1, 3, 2
    // Values outside [0, 1] exercise the clamp. (1.5, 0.25) becomes (1, 1-0.25=0.75); (-0.2, 1.3)
    // becomes (0, clamp(-0.3)=0); (0, 1) becomes (0, 0).
    o.texVertices = {{1.5f, 0.25f}, {-0.2f, 1.3f}, {0.5f, 0.5f}, {0.0f, 1.0f}};
    // Once reversed this reads 1, 0, 3, which matches the checks on face 1's texture corners.
    o.faces[1].texCorners = {3, 0, 1};
    return mesh;
}

TEST(MeshReader, MapsEveryRecordOntoTheScene) {
    Scene scene;
    const LoadResult r = loadBytes(scene, qzt::meshBytes(sampleMesh()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    ASSERT_EQ(scene.materialCount, 3);
    EXPECT_EQ(scene.materials[0].colour[0], 10);
    EXPECT_EQ(scene.materials[0].colour[2], 30);
    EXPECT_EQ(scene.materials[0].textureName, nullptr);
    EXPECT_STREQ(scene.materials[1].textureName, "maps\\Wood.tga");  // kept as stored
    EXPECT_EQ(scene.materials[1].texture, nullptr);                  // no registry, no texture
    ASSERT_EQ(scene.materials[2].subMaterialCount, 3);
    EXPECT_EQ(scene.materials[2].subMaterials[2].colour[1], 8);
    EXPECT_EQ(scene.materials[2].subMaterials[2].subMaterialCount, 1);

    // Cameras and lights: only their counts are in the file; the records start empty.
    ASSERT_EQ(scene.cameraCount, 2);
    ASSERT_EQ(scene.lightCount, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(scene.cameras[i].positionKeys, nullptr);
        EXPECT_EQ(scene.cameras[i].targetKeyCount, 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.lights[i].keys, nullptr);

    ASSERT_EQ(scene.objectCount, 1);
    MeshObject& o = scene.objects[0];
    EXPECT_STREQ(o.name, "plate");
    EXPECT_EQ(o.materialIndex, 2);
    EXPECT_EQ(o.extentPoints[7].x, 7.0f);
    EXPECT_EQ(o.extentPoints[7].y, -7.0f);
    ASSERT_EQ(o.vertexCount, 4);
    EXPECT_EQ(o.vertices[3].position.y, 1.0f);
    ASSERT_EQ(o.edgeCount, 3);
    EXPECT_EQ(o.edges[2].flag, 4);
    EXPECT_EQ(o.keys, nullptr);
    ASSERT_EQ(o.faceCount, 2);

    // Corners and texture corners reversed, edges in file order.
    const Face& f0 = o.faces[0];
    // File corners 0, 1, 2 are stored reversed, as pointers to vertices 2, 1 and 0.
    EXPECT_EQ(f0.corners[0], &o.vertices[2]);
    EXPECT_EQ(f0.corners[1], &o.vertices[1]);
    EXPECT_EQ(f0.corners[2], &o.vertices[0]);
    EXPECT_EQ(f0.edges[0], &o.edges[2]);
    EXPECT_EQ(f0.edges[2], &o.edges[1]);
    EXPECT_EQ(f0.texCorners[0], &o.texVertices[2]);
    EXPECT_EQ(f0.texCorners[2], &o.texVertices[0]);
    EXPECT_EQ(o.faces[1].texCorners[0], &o.texVertices[1]);
    EXPECT_EQ(o.faces[1].texCorners[2], &o.texVertices[3]);
    EXPECT_EQ(f0.normal.z, 1.0f);
    EXPECT_EQ(o.faces[1].normal.z, -1.0f);

    // Sub-material by id modulo the count: 5 % 3 = 2, 1 % 3 = 1.
    EXPECT_EQ(f0.material, &scene.materials[2].subMaterials[2]);
    EXPECT_EQ(o.faces[1].material, &scene.materials[2].subMaterials[1]);

    // Vertex normals: the last face in file order that names a vertex wins.
    EXPECT_EQ(o.vertices[0].normal.x, 1.0f);
    // Vertex 1 receives 2 from face 0 and then 4 from face 1, and the later one wins. Vertex 2
    // likewise ends with 6. Vertex 3 appears only in face 1, at its second corner, so it gets 5.
    EXPECT_EQ(o.vertices[1].normal.x, 4.0f);
    EXPECT_EQ(o.vertices[2].normal.x, 6.0f);
    EXPECT_EQ(o.vertices[3].normal.x, 5.0f);

    // u clamped; v flipped, then clamped.
    const float expected[4][2] = {{1.0f, 0.75f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
    // The clamped values are exact, so plain equality is used instead of a tolerance.
    ASSERT_EQ(o.texVertexCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.texVertices[i].u, expected[i][0]) << i;
        EXPECT_EQ(o.texVertices[i].v, expected[i][1]) << i;
    }
}

TEST(MeshReader, ObjectWithoutTextureVerticesHasNoTextureCorners) {
    qzt::MeshDesc mesh = sampleMesh();
    // With a zero texture-vertex count, the faces' texture corners are not resolved and stay null.
    mesh.objects[0].texVertices.clear();  // the normal blocks then follow the count directly
    mesh.objects[0].materialIndex = 0;    // a material without sub-materials: the face uses it
    Scene scene;
    ASSERT_EQ(loadBytes(scene, qzt::meshBytes(mesh)).status, 0);
    const MeshObject& o = scene.objects[0];
    EXPECT_EQ(o.texVertexCount, 0);
    EXPECT_EQ(o.texVertices, nullptr);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(o.faces[f].texCorners[0], nullptr);
        // Material 0 has no sub-materials, so the face sub-material ids 5 and 1 are ignored and
        // each face points at the material itself.
        EXPECT_EQ(o.faces[f].material, &scene.materials[0]);
    }
    EXPECT_EQ(o.vertices[3].normal.x, 5.0f);
}

TEST(MeshReader, FacesOfAnObjectWithoutMaterialTakeTheFirstOneAndSaySo) {
    qzt::MeshDesc mesh = sampleMesh();
    qzt::ObjectDesc& o = mesh.objects[0];
    // -1 is the one negative index accepted as meaning no material; -2 is rejected as corrupt in a
    // later test.
    o.materialIndex = -1;
    // Face 0 has a negative sub-material id. Because the object has no material, it still loads
    // with status 0, whereas the same id on a material-bearing object is corrupt.
    o.faces = {face(0, 1, 2, -3), face(0, 1, 2), face(1, 2, 3), face(3, 2, 1)};
    o.texVertices.clear();

    Scene scene;
    LoadResult r = loadBytes(scene, qzt::meshBytes(mesh));
    ASSERT_EQ(r.status, 0) << r.err;
    // One stdout line per face, numbered from 0 in file order; the load still succeeds.
    EXPECT_EQ(r.out,
              "obj 'plate' face 0 has no material!\nobj 'plate' face 1 has no material!\n"
              "obj 'plate' face 2 has no material!\nobj 'plate' face 3 has no material!\n");
    for (int f = 0; f < 4; ++f) EXPECT_EQ(scene.objects[0].faces[f].material, &scene.materials[0]);

    // With no materials at all, the faces have none (the renderer draws them white).
    mesh.materials.clear();
    Scene bare;
    r = loadBytes(bare, qzt::meshBytes(mesh));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bare.objects[0].faces[3].material, nullptr);
}

TEST(MeshReader, EmptyMeshLoadsWithEmptyArrays) {
    Scene scene;
    const LoadResult r = loadBytes(scene, qzt::meshBytes(qzt::MeshDesc()));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(scene.materialCount, 0);
    EXPECT_EQ(scene.objectCount, 0);
    EXPECT_EQ(scene.cameraCount, 0);
    EXPECT_EQ(scene.lightCount, 0);
    // A successful load allocates the camera and light arrays even for zero counts; a rejected
    // header leaves them null.
    EXPECT_NE(scene.cameras, nullptr);
    EXPECT_NE(scene.lights, nullptr);
}

TEST(MeshReader, NegativeSubMaterialCountEndsTheRecord) {
    qzt::MeshDesc mesh;
    mesh.materials.resize(2);
    // A stored count of -1 is read as no sub-materials. The next material's colour reading back
    // correctly shows that nothing else of this record was consumed.
    mesh.materials[0].storedSubMaterialCount = -1;
    mesh.materials[1].colour = {1, 2, 3};
    mesh.materials[1].texture = "";
    Scene scene;
    ASSERT_EQ(loadBytes(scene, qzt::meshBytes(mesh)).status, 0);
    EXPECT_EQ(scene.materials[0].subMaterialCount, 0);
    EXPECT_EQ(scene.materials[0].subMaterials, nullptr);
    EXPECT_EQ(scene.materials[1].colour[2], 3);
}

TEST(MeshReader, RejectsWhatIsNotAMeshFileAndLeavesTheSceneAlone) {
    // The cases show the header is an 11-byte lowercase magic followed by a zero byte. Each case
    // breaks one part of it, and any file shorter than 12 bytes fails the same way.
    const std::string good = qzt::meshBytes(sampleMesh());
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"twelfth byte not 0", std::string(good).replace(11, 1, "x")},
        {"letter case", std::string(good).replace(0, 11, "_VORLINMESH")},
        {"animation magic", std::string(good).replace(0, 11, "_vorlinanim")},
        {"shorter than the magic", good.substr(0, 7)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        Scene scene;
        const LoadResult r = loadBytes(scene, c.bytes);
        // Header failures give status 1 and one stderr line ending in the EINVAL description.
        EXPECT_EQ(r.status, 1) << c.what;
        // The text's own line break ends the one diagnostic line, after the description.
        EXPECT_EQ(r.err, "This is not a valid mesh file: " + std::string(std::strerror(EINVAL)) + "\n") << c.what;
        // A rejected header allocates nothing, so every array pointer stays null.
        EXPECT_EQ(scene.materials, nullptr) << c.what;
        EXPECT_EQ(scene.objects, nullptr) << c.what;
        EXPECT_EQ(scene.cameras, nullptr) << c.what;
    }

    Scene scene;
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.path());
    CaptureStderr();
    // A missing file also gives status 1, but with the ENOENT description.
    EXPECT_EQ(scene.loadMesh("data\\missing.qzt"), 1);
    EXPECT_EQ(GetCapturedStderr(), "Unable to open file: " + std::string(std::strerror(ENOENT)) + "\n");
}

TEST(MeshReader, FindsTheFileIgnoringLetterCase) {
    TempDir dir;
    // Both the folder and the file name differ in letter case from the path requested below.
    dir.write("Data/Amorp.QZT", qzt::meshBytes(sampleMesh()));
    ScopedWorkingDirectory cwd(dir.path());
    Scene scene;
    CaptureStdout();
    EXPECT_EQ(scene.loadMesh("data\\amorp.qzt"), 0);
    // The captured text is discarded; the call ends the capture that was opened above.
    GetCapturedStdout();
    EXPECT_EQ(scene.objectCount, 1);
}

// Offsets into a file with no materials and one object named "o" with empty lists.
constexpr size_t offM = 14, offK = 16, offC = 18, offL = 20, offV = 122, offE = 124, offF = 126, offT = 128;

// Writes a little-endian 16-bit value, low byte first: -1 becomes ff ff, and -32768 becomes 00 80.
// The bytes are taken by value, so the base string is unchanged.
std::string withInt16(std::string bytes, size_t at, int16_t value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
    return bytes;
}

TEST(MeshReader, InputOutsideTheFormatStopsWithStatus2) {
    qzt::MeshDesc empty;
    empty.objects.emplace_back().name = "o";
    const std::string base = qzt::meshBytes(empty);
    // If the writer's layout changes, this fails first, before the fixed offsets corrupt the wrong
    // fields.
    ASSERT_EQ(base.size(), offT + 2);

    // Replaces face 1 with corners (1, a, 2), edges (0, edge, 2) and texture corners (0, tex, 1).
    // Valid values here are vertex 0–3, edge 0–2, texture vertex 0–3 and material -1–2, so each
    // case moves exactly one value out of range.
    auto withFace = [](int16_t a, int16_t edge, int16_t tex, int16_t materialIndex, int8_t sub) {
        qzt::MeshDesc m = sampleMesh();
        m.objects[0].materialIndex = materialIndex;
        m.objects[0].faces[1] = face(1, a, 2, sub);
        m.objects[0].faces[1].edges = {0, edge, 2};
        m.objects[0].faces[1].texCorners = {0, tex, 1};
        return qzt::meshBytes(m);
    };
    qzt::MeshDesc longName = sampleMesh();
    // 256 bytes is one past the 255-byte limit that the NamesAtTheirLimitsLoad test accepts.
    longName.objects[0].name = std::string(256, 'n');
    qzt::MeshDesc longTexture = sampleMesh();
    // 1024 bytes is one past the 1023-byte limit. Because the name sits in a nested sub-material,
    // a second "readmaterial" line follows the first.
    longTexture.materials[2].subMaterials[1].texture = std::string(1024, 't');

    struct Case {
        const char* what;
        std::string bytes;
        const char* lines;  // the lines on standard error, without the error descriptions
    } cases[] = {
        {"negative material count", withInt16(base, offM, -1), "Not enough memory"},
        {"negative object count", withInt16(base, offK, -2), "geomobj"},
        {"negative camera count", withInt16(base, offC, -1), "cam"},
        {"negative light count", withInt16(base, offL, -32768), "light"},
        {"negative vertex count", withInt16(base, offV, -1), "vertlist"},
        {"negative edge count", withInt16(base, offE, -1), "edgelist"},
        {"negative face count", withInt16(base, offF, -1), "facelist"},
        {"negative texture-vertex count", withInt16(base, offT, -5), "tvertlist"},
        {"vertex index past the list", withFace(4, 1, 1, 2, 0), "Corrupted file"},
        {"negative vertex index", withFace(-1, 1, 1, 2, 0), "Corrupted file"},
        {"edge index past the list", withFace(3, 3, 1, 2, 0), "Corrupted file"},
        {"texture-vertex index past the list", withFace(3, 1, 4, 2, 0), "Corrupted file"},
        {"material index past the list", withFace(3, 1, 1, 3, 0), "Corrupted file"},
        {"material index below -1", withFace(3, 1, 1, -2, 0), "Corrupted file"},
        {"negative sub-material id", withFace(3, 1, 1, 2, -1), "Corrupted file"},
        {"object name over 255 bytes", qzt::meshBytes(longName), "Corrupted file"},
        {"texture name over 1023 bytes", qzt::meshBytes(longTexture), "Corrupted file\nreadmaterial"},
    };
    for (const Case& c : cases) {
        Scene scene;
        const LoadResult r = loadBytes(scene, c.bytes);
        EXPECT_EQ(r.status, 2) << c.what;
        // Strip the error descriptions: keep each line up to its ": ".
        std::string lines;
        // Splits stderr on newlines. The last segment may lack one (end is npos), and a trailing
        // newline adds no empty entry. For example, "Corrupted file: X\nreadmaterial: Y\n" becomes
        // "Corrupted file\nreadmaterial".
        size_t at = 0;
        while (at < r.err.size()) {
            const size_t end = r.err.find('\n', at);
            const std::string line = r.err.substr(at, end - at);
            lines += (lines.empty() ? "" : "\n") + line.substr(0, line.find(": "));
            at = end == std::string::npos ? r.err.size() : end + 1;
        }
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(MeshReader, NamesAtTheirLimitsLoad) {
    qzt::MeshDesc mesh = sampleMesh();
    // Exactly at the limits: 255 bytes for an object name and 1023 for a texture name.
    mesh.objects[0].name = std::string(255, 'n');
    mesh.materials[0].texture = std::string(1023, 't');
    Scene scene;
    ASSERT_EQ(loadBytes(scene, qzt::meshBytes(mesh)).status, 0);
    EXPECT_EQ(std::strlen(scene.objects[0].name), 255u);
    EXPECT_EQ(std::strlen(scene.materials[0].textureName), 1023u);
}

// Every cut of a real file: the reader stops with a status other than 0, says why, and the
// part-loaded scene is destroyed cleanly (the sanitizer build checks the memory).
TEST(MeshReader, FileCutShortAnywhereStopsCleanly) {
    // A second object means some cuts fall after one complete object, inside the next.
    qzt::MeshDesc mesh = sampleMesh();
    mesh.objects.push_back(mesh.objects[0]);
    mesh.objects[1].name = "second";
    const std::string bytes = qzt::meshBytes(mesh);
    // Every proper prefix, from the empty file up to one byte short of the whole.
    for (size_t size = 0; size < bytes.size(); ++size) {
        Scene scene;
        const LoadResult r = loadBytes(scene, bytes.substr(0, size));
        // Below 12 bytes the header itself is incomplete, so the cut reports like a bad header
        // (status 1), not like a truncation.
        if (size < 12) {
            EXPECT_EQ(r.status, 1) << size;
            continue;
        }
        EXPECT_EQ(r.status, 2) << size;
        // The truncation line only needs to appear somewhere; other lines may follow it.
        EXPECT_NE(r.err.find("Unexpected end of file: "), std::string::npos) << size << ": " << r.err;
        // Counts never claim more records than their arrays hold.
        EXPECT_TRUE(scene.objectCount == 0 || scene.objects) << size;
        EXPECT_TRUE(scene.materialCount == 0 || scene.materials) << size;
    }
    Scene whole;
    // Bytes after the last record are ignored, so the load succeeds.
    EXPECT_EQ(loadBytes(whole, bytes + "trailing bytes are never read").status, 0);
}

TEST(MeshReader, MaterialsNestDeeplyButNotWithoutLimit) {
    // Builds a chain of depth single sub-materials under one material, with the colour set only on
    // the innermost level.
    auto nested = [](int depth) {
        qzt::MeshDesc mesh;
        qzt::MaterialDesc* m = &mesh.materials.emplace_back();
        for (int i = 0; i < depth; ++i) m = &m->subMaterials.emplace_back();
        m->colour = {1, 1, 1};
        return qzt::meshBytes(mesh);
    };
    Scene deep;
    // 200 levels load, and the innermost colour is reached by following sub-material 0 down 200
    // times.
    ASSERT_EQ(loadBytes(deep, nested(200)).status, 0);
    const Material* m = &deep.materials[0];
    for (int i = 0; i < 200; ++i) m = &m->subMaterials[0];
    EXPECT_EQ(m->colour[0], 1);

    // A chain of thousands of levels would exhaust the stack when read or released.
    Scene tooDeep;
    // 5000 levels are refused with status 2 rather than read.
    const LoadResult r = loadBytes(tooDeep, nested(5000));
    EXPECT_EQ(r.status, 2);
    // rfind at position 0 is a prefix test: the first stderr line must begin with "Corrupted file:
    // ".
    EXPECT_EQ(r.err.rfind("Corrupted file: ", 0), 0u) << r.err;
}

}  // namespace
