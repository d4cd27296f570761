// Writes the show's four scenes (mesh and animation files) into <data> and the material
// textures they name into <gfx>.
#include "content/scenes/Scenes.h"

#include <cstdio>
#include <cstring>

// Writes each scene that content::buildScenes returns into DATA_DIR, its mesh as the stem plus
// ".qzt" and its animation as the stem plus "a.qzt", then each material texture into GFX_DIR under
// its own name. Both folder paths get a "/" appended, so they must be given without one. It exits
// 0 on help or success, 2 on a wrong argument count, and 1 when any write reports failure.
int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: vesperine_gen_scenes DATA_DIR GFX_DIR\n"
                    "Builds the demo's scenes from fixed formulas (the same bytes on every run):\n"
                    "  DATA_DIR/amorp.qzt, amorpa.qzt, atunne.qzt, atunnea.qzt, cubes.qzt, cubesa.qzt,\n"
                    "  flow.qzt, flowa.qzt   meshes and animations\n"
                    "  GFX_DIR/*.tga          the material textures the meshes name (24-bit TGA)\n"
                    "The folders must exist.\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: vesperine_gen_scenes DATA_DIR GFX_DIR (see --help)\n");
        return 2;
    }
    std::string data = std::string(argv[1]) + "/", gfx = std::string(argv[2]) + "/";
    bool ok = true;
    for (const content::SceneFiles& scene : content::buildScenes()) {
        // The write comes before "&& ok", so it runs even after an earlier failure; every file is
        // still attempted.
        ok = qzt::writeMeshFile(data + scene.stem + ".qzt", scene.mesh) && ok;
        ok = qzt::writeAnimFile(data + scene.stem + "a.qzt", scene.anim) && ok;
    }
    for (const content::MaterialTexture& texture : content::paintMaterialTextures())
        ok = writeTGA(texture.picture, gfx + texture.name) && ok;
    if (!ok) std::fprintf(stderr, "vesperine_gen_scenes: could not write every file\n");
    return ok ? 0 : 1;
}
