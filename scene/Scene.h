// The in-memory scene: cameras, lights, triangle objects and materials of one mesh file, with
// the key lists its animation lends it. A scene owns its geometry and materials; it borrows
// key lists, fov lists, texture slots and the registry, and never releases what it borrows.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <cstdint>

struct VectorKey;
struct ObjectKey;
struct TextureSlot;
class TextureRegistry;

// A camera; also the record of an Animation's camera table, so lists transfer field by field.
struct Camera {
    float* fovList = nullptr;          // never read after loading
    int32_t fovCount = 0;
    VectorKey* positionKeys = nullptr; // where the camera stands, by frame
    int32_t positionKeyCount = 0;
    VectorKey* targetKeys = nullptr;   // the point it looks at, by frame
    int32_t targetKeyCount = 0;
    Matrix4 viewMatrix;                // world to camera; unset until the first evaluation
    Vector3 position;                  // position of the last evaluation

    // Builds position and viewMatrix for `frame` from the position and target keys.
    void evaluateCamera(int32_t frame);
};

// A light; also the record of an Animation's light table. Stored and handed on, never drawn.
struct Light {
    VectorKey* keys = nullptr;
    int32_t keyCount = 0;
    int32_t kind;       // a 16-bit file value, sign-extended; not interpreted
    Vector3 position;   // set only in a scene's defaultLight
    Vector3 target;     // set only in a scene's defaultLight
    float colour[3];
    float param;        // not interpreted
};

struct Vertex {
    Vector3 position;      // model space, from the file
    Vector3 viewPosition;  // camera space, rewritten by every drawing pass that covers it
    Vector3 normal;        // model space; the mapped-object pass replaces it
    Vector3 viewNormal;    // camera space, rewritten by every drawing pass that covers it
};

struct Edge {
    uint8_t flag;  // the byte stored for the edge; not interpreted
};

struct TexVertex {
    float u;  // in [0, 1]
    float v;  // in [0, 1], 1 minus the file's value
};

struct Material {
    uint8_t colour[3] = {0, 0, 0};       // red, green, blue
    TextureSlot* texture = nullptr;      // borrowed from the registry; none without a texture
    char* textureName = nullptr;         // owned copy of the name as stored; none when empty
    Material* subMaterials = nullptr;    // owned, nested to any depth
    int32_t subMaterialCount = 0;

    Material() = default;
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
};

struct Face {
    Vertex* corners[3];        // stored order: the reverse of the file's order
    Edge* edges[3];            // file order; never read
    TexVertex* texCorners[3];  // reversed like corners; all null when the object has none
    Vector3 normal;            // face normal from the file
    Material* material;        // a top-level material or one of its direct sub-materials
};

struct MeshObject {
    char* name = nullptr;               // owned copy; tracks are matched to objects by it
    int32_t materialIndex = -1;         // as stored; the faces hold the material it resolves to
    Vertex* vertices = nullptr;
    int32_t vertexCount = 0;
    TexVertex* texVertices = nullptr;   // none when the object has no texture coordinates
    int32_t texVertexCount = 0;
    Edge* edges = nullptr;
    int32_t edgeCount = 0;
    Face* faces = nullptr;
    int32_t faceCount = 0;
    ObjectKey* keys = nullptr;          // borrowed from the Animation
    int32_t keyCount = 0;
    Vector3 extentPoints[8];            // kept in file order; never read

    MeshObject() = default;
    ~MeshObject();
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;
};

class Scene {
public:
    Camera* cameras = nullptr;        // created empty by the mesh reader, filled by the transfer
    int32_t cameraCount = 0;
    Light defaultLight;               // fixed defaults; nothing reads it
    Light* lights = nullptr;
    int32_t lightCount = 0;
    MeshObject* objects = nullptr;
    int32_t objectCount = 0;
    Material* materials = nullptr;    // top-level materials in file order
    int32_t materialCount = 0;
    int32_t firstFrame = 0;           // animation header values, written by the transfer
    int32_t lastFrame = 0;
    int32_t frameExtra = 0;
    TextureRegistry* textureRegistry = nullptr;  // where material textures are resolved

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Fills this empty scene from a mesh file (see scene/MeshReader.cpp). Returns 0 on success,
    // 1 when the file cannot be opened or is not a mesh file, 2 for a corrupt record, a file
    // that ends early or no memory; each failure writes a perror-style line. After a failure
    // the scene keeps what was read and stays destructible. Material textures are resolved
    // through textureRegistry; with no registry set, none are loaded (the names are kept).
    int32_t loadMesh(const char* path);
};

// The four scenes of the show, constructed in this order before the entry point runs.
extern Scene sceneAmorp;
extern Scene sceneAtunne;
extern Scene sceneCubes;
extern Scene sceneFlow;
