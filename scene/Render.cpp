// The two scene renderers. Every vertex is posed and moved into camera space on the CPU, then
// each face goes to GL as its own immediate-mode triangle, unlit, textured and blended.
// Camera space has +x right, +y forward and +z up; GL eye space looks along -z with +y up, so
// every point and normal is handed over as (x, z, -y), a rotation rather than a mirror.
#include "scene/Render.h"

#include "scene/Keys.h"
#include "scene/Scene.h"

#include <GL/gl.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace {

// The texture number of the picture "crap", laid on the mapped object.
constexpr GLuint mappedObjectTexture = 111;

// Projected texture coordinates repeat every 128 camera-space units.
constexpr float projectionScale = 0.0078125f;  // 1 / 128
constexpr float projectionOffsetS = 8.0f;

// A camera can be evaluated only when it exists and has both key lists.
bool cameraUsable(const Scene& scene, int32_t cameraIndex) {
    if (cameraIndex < 0 || cameraIndex >= scene.cameraCount || scene.cameras == nullptr) return false;
    const Camera& camera = scene.cameras[cameraIndex];
    return camera.positionKeys != nullptr && camera.positionKeyCount > 0 &&
           camera.targetKeys != nullptr && camera.targetKeyCount > 0;
}

bool objectPosable(const MeshObject& object) { return object.keys != nullptr && object.keyCount > 0; }

// The opening both passes share: save the modelview, evaluate the camera, set the pass's GL
// state. Returns a copy of the camera's view matrix.
Matrix4 openPass(Camera& camera, int32_t frame, GLuint texture) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    camera.evaluateCamera(frame);
    const Matrix4 view = camera.viewMatrix;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    return view;
}

// Poses `object` at `frame` (step keys, no blending) and writes every vertex's camera-space
// position and normal. Normals are not renormalised.
void poseObject(MeshObject& object, int32_t frame, const Matrix4& view) {
    const int32_t k = findKey(object.keys, object.keyCount, frame);
    const Matrix4 m = object.keys[k].pose.multiply(view);
    for (int32_t i = 0; i < object.vertexCount; ++i) {
        Vertex& w = object.vertices[i];
        w.viewPosition = transformPoint(w.position, m);
        w.viewNormal = transformDirection(w.normal, m);
    }
}

inline void sendNormal(const Vertex& w) {
    const GLfloat n[3] = {w.viewNormal.x, w.viewNormal.z, -w.viewNormal.y};
    glNormal3fv(n);
}

inline void sendVertex(const Vertex& w) {
    const GLfloat p[3] = {w.viewPosition.x, w.viewPosition.z, -w.viewPosition.y};
    glVertex3fv(p);
}

// Replaces every vertex normal of `object` by the normalised mean of the normals of the faces
// it belongs to (each face counted once, however many of its corners name the vertex); a
// vertex in no face gets (0, 0, 0). The sums are built face by face, which adds each vertex's
// face normals in face order, exactly as a per-vertex walk over the faces would, but visits
// every face once instead of once per vertex.
void replaceNormals(MeshObject& object) {
    // Scratch counts, kept between calls so a pass allocates only when an object is larger
    // than any seen before.
    static std::vector<int32_t> counts;
    const int32_t vertexCount = object.vertexCount;
    if (vertexCount <= 0) return;
    if (counts.size() < static_cast<size_t>(vertexCount)) counts.resize(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        object.vertices[i].normal = Vector3(0.0f, 0.0f, 0.0f);
        counts[i] = 0;
    }
    for (int32_t f = 0; f < object.faceCount; ++f) {
        const Face& face = object.faces[f];
        for (int j = 0; j < 3; ++j) {
            const Vertex* corner = face.corners[j];
            if (corner == nullptr) continue;
            if ((j > 0 && corner == face.corners[0]) || (j > 1 && corner == face.corners[1])) continue;
            // A corner outside this object's vertices names none of them.
            const std::less<const Vertex*> before;
            if (before(corner, object.vertices) || !before(corner, object.vertices + vertexCount))
                continue;
            const std::ptrdiff_t index = corner - object.vertices;
            object.vertices[index].normal.add(face.normal);
            ++counts[index];
        }
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vector3& sum = object.vertices[i].normal;
        if (counts[i] > 0) sum.scale(1.0f / static_cast<float>(counts[i]));
        sum.normalize();
    }
}

}  // namespace

void drawScene(Scene& scene, int32_t frame, int32_t cameraIndex, uint32_t texture, float alpha) {
    if (!cameraUsable(scene, cameraIndex)) return;
    const Matrix4 view = openPass(scene.cameras[cameraIndex], frame, texture);

    for (int32_t o = 0; o < scene.objectCount; ++o) {
        MeshObject& object = scene.objects[o];
        if (!objectPosable(object)) continue;
        poseObject(object, frame, view);
        const bool projected = object.texVertexCount != 0;
        for (int32_t f = 0; f < object.faceCount; ++f) {
            const Face& face = object.faces[f];
            // Without texture vertices each corner takes the face material's colour, bytes
            // scaled to 0..1; a face without a material stays white.
            float red = 1.0f, green = 1.0f, blue = 1.0f;
            if (!projected && face.material != nullptr) {
                red = face.material->colour[0] / 255.0f;
                green = face.material->colour[1] / 255.0f;
                blue = face.material->colour[2] / 255.0f;
            }
            glBegin(GL_TRIANGLES);
            glColor4f(1.0f, 1.0f, 1.0f, alpha);
            for (int j = 0; j < 3; ++j) {
                const Vertex& w = *face.corners[j];
                sendNormal(w);
                if (projected)
                    glTexCoord2f(w.viewPosition.x * projectionScale + projectionOffsetS,
                                 w.viewPosition.z * projectionScale);
                else
                    glColor4f(red, green, blue, alpha);
                sendVertex(w);
            }
            glEnd();
        }
    }

    glPopMatrix();
}

void drawMappedObject(Scene& scene, int32_t frame, float alpha) {
    if (scene.objectCount < 2 || scene.objects == nullptr || !cameraUsable(scene, 0)) return;
    MeshObject& object = scene.objects[1];
    if (!objectPosable(object)) return;
    const Matrix4 view = openPass(scene.cameras[0], frame, mappedObjectTexture);

    // The camera-space normals of this pass come from the normals as they stood before; the
    // replacements serve from the next pass on.
    poseObject(object, frame, view);
    replaceNormals(object);

    const bool mapped = object.texVertexCount != 0;
    for (int32_t f = 0; f < object.faceCount; ++f) {
        const Face& face = object.faces[f];
        glBegin(GL_TRIANGLES);
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        for (int j = 0; j < 3; ++j) {
            const Vertex& w = *face.corners[j];
            sendNormal(w);
            if (mapped && face.texCorners[j] != nullptr)
                glTexCoord2f(face.texCorners[j]->u, face.texCorners[j]->v);
            sendVertex(w);
        }
        glEnd();
    }

    glPopMatrix();
}
