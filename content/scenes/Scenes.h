// The show's four scenes, each a mesh and its animation, and the material textures they name.
#pragma once

#include "content/common/Image.h"
#include "tools/writers/QztWriter.h"

#include <string>
#include <vector>

namespace content {

struct SceneFiles {
    std::string stem;      // "amorp" gives data/amorp.qzt and data/amorpa.qzt
    qzt::MeshDesc mesh;
    qzt::AnimDesc anim;
};

std::vector<SceneFiles> buildScenes();

struct MaterialTexture {
    std::string name;      // file name under gfx/, as the materials name it
    Image picture;
};

std::vector<MaterialTexture> paintMaterialTextures();

}  // namespace content
