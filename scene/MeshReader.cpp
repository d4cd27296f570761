// Placeholder until the mesh reader lands.
#include "scene/Scene.h"

int32_t Scene::loadMesh(const char*) { return 1; }
