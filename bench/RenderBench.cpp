// Time per pass of the two scene renderers on offscreen GL, for a grid object of a chosen size, and
// what the mapped object's normal replacement would cost as a walk over every face for every
// vertex (run: bench/bench_render [vertices per side] [passes]).
#include "scene/Keys.h"
#include "scene/Render.h"
#include "scene/Scene.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed wall time in milliseconds, as a fraction.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A side x side grid of vertices in the plane y = 200, two triangles per cell, with texture
// vertices, so both passes have real work.
void buildGrid(MeshObject& object, int side) {
    object.vertexCount = side * side;
    object.vertices = new Vertex[object.vertexCount];
    // One texture vertex per vertex, so the same index picks both corners of a face.
    object.texVertexCount = object.vertexCount;
    object.texVertices = new TexVertex[object.vertexCount];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int v = j * side + i;
            // Points are spaced 4 units apart, from -2 x side to 2 x side - 4 on x and z. With
            // side 48 that is -96 to 92. The grid lies at y = 200, ahead of a camera at the origin
            // aimed along +y, and each normal points back down at it.
            object.vertices[v].position = Vector3(i * 4.0f - side * 2.0f, 200.0f, j * 4.0f - side * 2.0f);
            object.vertices[v].normal = Vector3(0, -1, 0);
            // Coordinates run from 0 to 1 across the grid; main requires side >= 2, so the divisor
            // is never zero.
            object.texVertices[v] = {i / float(side - 1), j / float(side - 1)};
        }
    // Two triangles per cell over (side-1)^2 cells: 4418 faces for side 48.
    object.faceCount = 2 * (side - 1) * (side - 1);
    object.faces = new Face[object.faceCount];
    int f = 0;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            // a is the cell's corner, b the next column, c the next row, d the diagonal. Both
            // triangles share the b-c edge and keep the same winding.
            const int corners[2][3] = {{a, c, b}, {b, c, d}};
            for (const auto& tri : corners) {
                Face& face = object.faces[f++];
                for (int k = 0; k < 3; ++k) {
                    face.corners[k] = &object.vertices[tri[k]];
                    face.texCorners[k] = &object.texVertices[tri[k]];
                    face.edges[k] = nullptr;
                }
                face.normal = Vector3(0, -1, 0);
                face.material = nullptr;
            }
        }
}

// The normal replacement done as a walk over every face for every vertex.
void replaceNormalsByWalk(MeshObject& object) {
    // Each vertex scans every face, so the cost is vertices x faces: 2304 x 4418, about 10.2
    // million tests a pass at side 48. Every vertex lies in at least one face, and all face
    // normals are (0,-1,0), so the result stays (0,-1,0).
    for (int32_t v = 0; v < object.vertexCount; ++v) {
        Vertex* w = &object.vertices[v];
        Vector3 sum(0, 0, 0);
        int count = 0;
        for (int32_t f = 0; f < object.faceCount; ++f) {
            const Face& face = object.faces[f];
            if (face.corners[0] == w || face.corners[1] == w || face.corners[2] == w) {
                sum.add(face.normal);
                ++count;
            }
        }
        if (count > 0) sum.scale(1.0f / count);
        w->normal = sum.normalize();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Non-numeric arguments give 0, which the check below rejects.
    const int side = argc > 1 ? std::atoi(argv[1]) : 48;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 50;
    if (side < 2 || passes < 1) {
        std::fprintf(stderr, "usage: bench_render [vertices per side, at least 2] [passes]\n");
        return 2;
    }

    TestGLContext gl(640, 480);
    if (!gl.ok()) {
        std::fprintf(stderr, "bench_render: no offscreen GL context\n");
        return 1;
    }
    glMatrixMode(GL_PROJECTION);
    // The aspect matches the 640x480 context; the grid, 200 units away, is well inside the 1 to
    // 3500 depth range.
    gluPerspective(45.0, 640.0 / 480.0, 1.0, 3500.0);
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    Scene scene;
    scene.cameras = new Camera[1];
    scene.cameraCount = 1;
    // Both keys are at time 0: the camera sits at the origin and looks at (0,10,0).
    VectorKey cameraKeys[2] = {{0, Vector3(0, 0, 0)}, {0, Vector3(0, 10, 0)}};
    scene.cameras[0].positionKeys = &cameraKeys[0];
    scene.cameras[0].positionKeyCount = 1;
    scene.cameras[0].targetKeys = &cameraKeys[1];
    scene.cameras[0].targetKeyCount = 1;
    scene.objects = new MeshObject[2];
    scene.objectCount = 2;
    // A single identity pose is shared by both objects; it lives on this function's stack.
    ObjectKey pose{0, Matrix4().setIdentity()};
    for (int o = 0; o < 2; ++o) {
        buildGrid(scene.objects[o], side);
        scene.objects[o].keys = &pose;
        scene.objects[o].keyCount = 1;
    }
    // Object 1 is both the mapped pass's object and the one the normal walk rewrites.
    const MeshObject& mapped = scene.objects[1];
    std::printf("grid of %d vertices and %d faces per object, %d passes, 640x480\n",
                mapped.vertexCount, mapped.faceCount, passes);

    Clock::time_point start = Clock::now();
    for (int i = 0; i < passes; ++i) drawScene(scene, i, 0, 0, 0.5f);
    // glFinish waits for the queued GL work, so the timing covers the drawing itself and not just
    // the submission.
    glFinish();
    std::printf("drawScene (2 objects):          %8.3f ms per pass\n", millisecondsSince(start) / passes);

    start = Clock::now();
    for (int i = 0; i < passes; ++i) drawMappedObject(scene, i, 0.5f);
    glFinish();
    std::printf("drawMappedObject (1 object):    %8.3f ms per pass\n", millisecondsSince(start) / passes);

    // At most five walks, because each costs vertices x faces.
    const int walks = passes < 5 ? passes : 5;
    start = Clock::now();
    // Runs after both render timings, so the rewritten normals cannot affect them.
    for (int i = 0; i < walks; ++i) replaceNormalsByWalk(scene.objects[1]);
    std::printf("normals by face walk per vertex: %7.3f ms per pass (normals alone)\n",
                millisecondsSince(start) / walks);
    // Cleared so that neither object still points at the stack-held pose when the scene goes out
    // of scope.
    for (int o = 0; o < 2; ++o) scene.objects[o].keys = nullptr;
    return 0;
}
