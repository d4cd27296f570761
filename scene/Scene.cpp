// Scene records: construction with the fixed default light, and release of what a scene owns.
#include "scene/Scene.h"

Material::~Material() {
    delete[] subMaterials;
    delete[] textureName;
}

MeshObject::~MeshObject() {
    delete[] vertices;
    delete[] texVertices;
    delete[] edges;
    delete[] faces;
    delete[] name;
}

Scene::Scene() {
    defaultLight.position = Vector3(-10.0f, 0.0f, -100.0f);
    defaultLight.target = Vector3(0.0f, 0.0f, 0.0f);
    defaultLight.colour[0] = defaultLight.colour[1] = defaultLight.colour[2] = 255.0f;
    defaultLight.keys = nullptr;
    defaultLight.keyCount = 0;
    defaultLight.kind = 0;
    defaultLight.param = 0.0f;
}

// Releases objects, then materials (depth first), then the camera and light tables. Borrowed
// key lists, fov lists and texture slots are never followed.
Scene::~Scene() {
    delete[] objects;
    delete[] materials;
    delete[] cameras;
    delete[] lights;
}
