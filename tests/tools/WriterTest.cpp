// The writers lay out mesh and animation files byte for byte, little-endian and unpadded.
#include "tools/writers/QztWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Converts each byte to two lowercase hex digits, so that a mismatch shows as readable text.
// Iterating as unsigned char keeps a byte such as 0xff from sign-extending, and the 4-byte buffer
// fits two digits plus the terminator.
std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

TEST(QztWriter, MeshBytesFollowTheFileLayout) {
    qzt::MeshDesc mesh;
    // 0x0102 appears as "0201" because values are stored little-endian.
    mesh.reserved = 0x0102;
    qzt::MaterialDesc& m = mesh.materials.emplace_back();
    m.colour = {1, 2, 3};
    m.texture = "t";
    // The stored count -1 is written as "ffff" in place of the real count of zero sub-materials.
    m.subMaterials.emplace_back().storedSubMaterialCount = -1;
    mesh.cameraCount = 2;
    // A negative count is written as is: -3 becomes "fdff".
    mesh.lightCount = -3;
    qzt::ObjectDesc& o = mesh.objects.emplace_back();
    o.materialIndex = 0;
    o.name = "ob";
    o.vertices = {{1.0f, 0.0f, 0.0f}};
    o.edgeFlags = {7};
    qzt::FaceDesc& f = o.faces.emplace_back();
    f.corners = {0, 1, 2};
    f.edges = {3, 4, 5};
    f.subMaterial = -2;
    f.texCorners = {6, 7, 8};
    f.normal = {0.0f, 0.0f, 0.0f};
    f.cornerNormals = {{{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}}};
    o.texVertices = {{0.5f, 1.0f}};

    const std::string bytes = qzt::meshBytes(mesh);
    const std::string zero3 = "000000000000000000000000";
    // The 12-byte magic includes the string's terminating zero. Texture "t" is stored with its
    // terminating zero as "7400", and the sub-material's empty texture as a single "00".
    std::string expected = hex(std::string("_vorlinmesh", 12)) + "0201" + "0100" +
        "010203" + "7400" + "0100" + "000000" + "00" + "ffff" +  // material with one sub
        "0100" + "0200" + "fdff" +                                // K, C, L
        "0000" + "6f6200";                                        // material index, name
    // Eight extent points of three zero floats each, 96 bytes.
    for (int i = 0; i < 8; ++i) expected += zero3;                // extent points
    expected += "0100" "0000803f0000000000000000"                  // one vertex
                "0100" "07"                                       // one edge
                "0100" "000001000200" "030004000500" "fe"         // one face
                "0100" "0000003f" "0000803f"                      // one texture vertex
                "060007000800";                                   // its texture corners
    // The face normal is all zeros, and then the corner normals follow in the order -2, 2, 1, the
    // reverse of the order they were given in.
    expected += zero3 + "000000c00000000000000000" "000000400000000000000000" "0000803f0000000000000000";
    EXPECT_EQ(hex(bytes), expected);
}

TEST(QztWriter, AnimBytesFollowTheFileLayout) {
    qzt::AnimDesc anim;
    // Header values: 9 is "0900", -1 is "ffff", 300 is "2c01" and 5 is "0500".
    anim.reserved = 9;
    anim.firstFrame = -1;
    anim.lastFrame = 300;
    anim.frameExtra = 5;
    qzt::CameraDesc& c = anim.cameras.emplace_back();
    c.fov = {1.0f};
    c.targetKeys = {{2, {0.0f, 1.0f, 0.0f}}};
    qzt::LightDesc& l = anim.lights.emplace_back();
    l.kind = -2;
    l.colour = {1.0f, 0.0f, 0.0f};
    l.param = 2.0f;
    qzt::TrackDesc& t = anim.tracks.emplace_back();
    t.name = "a";
    t.keys.push_back({3, qzt::poseFloats(Matrix4(1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30))});

    // header: reserved 9, frames -1, 300, 5, one camera, one light
    std::string expected = hex(std::string("_vorlinanim", 12)) + "0900ffff2c0105000100" "0100" +
        "0100" "0000803f" "0000" "0100" "0200" "00000000" "0000803f" "00000000" +  // camera
        "feff" "0000803f" "00000000" "00000000" "00000040" "0000" +  // light
        "0100" "6100" "0100" "0300";                                      // track, one key
    // The twelve pose floats are encoded with ByteWriter instead of hex literals. The trailing
    // "0000" is the end marker.
    const float pose[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30};
    qzt::ByteWriter p;
    for (float v : pose) p.f32(v);
    expected += hex(p.bytes()) + "0000";
    EXPECT_EQ(hex(qzt::animBytes(anim)), expected);

    anim.endMarker = false;
    // The hex string has two characters per byte, so dropping the end marker must shorten the
    // output by exactly two bytes.
    EXPECT_EQ(qzt::animBytes(anim).size() + 2, expected.size() / 2);
}

TEST(QztWriter, WritesFilesAndReportsFailure) {
    qzt::MeshDesc mesh;
    const std::string path = ::testing::TempDir() + "/writer_test.qzt";
    ASSERT_TRUE(qzt::writeMeshFile(path, mesh));
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    // The written file holds exactly meshBytes and nothing more.
    EXPECT_EQ(read.str(), qzt::meshBytes(mesh));
    std::remove(path.c_str());
    // An unwritable path makes the writer return false.
    EXPECT_FALSE(qzt::writeAnimFile("/nonexistent-folder/x.qzt", qzt::AnimDesc()));
}

}  // namespace
