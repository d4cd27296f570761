// Demo start-up: gives the texture registry its budget, loads the four scenes and their
// animations in a fixed order, lends the key lists to the scenes, uploads the twelve pictures
// and sets the GL state the whole show keeps; and puts all of that into GL again for a context
// that lost it.
#include "demo/Demo.h"

#include "anim/Animation.h"
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "gfx/Picture.h"
#include "gfx/TextureRegistry.h"
#include "music/Music.h"
#include "scene/Scene.h"

#include <GL/gl.h>

namespace {

constexpr int32_t texturePoolBytes = 4194304;  // 4 MiB for the material textures

struct SceneFiles {
    Scene* scene;
    Animation* animation;
    const char* meshPath;
    const char* animationPath;
    const char* meshMessage;
    const char* animationMessage;
};

// In loading order. Only the first pair of messages lacks the number.
const SceneFiles sceneFiles[] = {
    {&sceneAmorp, &animationAmorp, "data\\amorp.qzt", "data\\amorpa.qzt",
     "MESH error: couldn't load!", "ANIM error: couldn't load!"},
    {&sceneAtunne, &animationAtunne, "data\\atunne.qzt", "data\\atunnea.qzt",
     "MESH error: couldn't load 2!", "ANIM error: couldn't load 2!"},
    {&sceneCubes, &animationCubes, "data\\cubes.qzt", "data\\cubesa.qzt",
     "MESH error: couldn't load 2!", "ANIM error: couldn't load 2!"},
    {&sceneFlow, &animationFlow, "data\\flow.qzt", "data\\flowa.qzt",
     "MESH error: couldn't load 2!", "ANIM error: couldn't load 2!"},
};

struct PictureFile {
    const char* path;
    PictureTexture number;
};

// In upload order. Pictures go last, so a picture wins a number it shares with a registry
// texture.
const PictureFile pictureFiles[] = {
    {"data\\vesperine.jpg", textureVesperine}, {"data\\vesperine2.jpg", textureVesperine2},
    {"data\\crap.jpg", textureCrap},           {"data\\pave.jpg", texturePave},
    {"data\\eye.jpg", textureEye},             {"data\\q.jpg", textureQ},
    {"data\\qmask.jpg", textureQMask},         {"data\\k2.jpg", textureK2},
    {"data\\k2mask.jpg", textureK2Mask},       {"data\\naot2.jpg", textureNaot2},
    {"data\\whitey.jpg", textureWhitey},       {"data\\icki4.jpg", textureIcki4},
};

// The three GL lights. Lighting itself is never enabled, so they do not change the picture.
void setLights() {
    static const GLenum lights[3] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2};
    static const GLfloat diffuse[3][4] = {
        {0.5f, 0.2f, 1.2f, 0.4f}, {1.0f, 0.2f, 0.7f, 0.3f}, {0.8f, 0.3f, 0.5f, 0.5f}};
    static const GLfloat ambient[4] = {0.2f, 0.2f, 1.2f, 0.0f};
    static const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    for (int i = 0; i < 3; ++i) glLightfv(lights[i], GL_DIFFUSE, diffuse[i]);
    for (int i = 0; i < 3; ++i) {
        glLightfv(lights[i], GL_AMBIENT, ambient);
        glLightfv(lights[i], GL_SPECULAR, specular);
    }
    for (int i = 0; i < 3; ++i) {
        glLightf(lights[i], GL_CONSTANT_ATTENUATION, 0.1f);
        glLightf(lights[i], GL_LINEAR_ATTENUATION, 0.05f);
    }
    glEnable(GL_LIGHT0);
}

// Black exponential fog (the default mode): the start and end distances have no effect.
void setFog() {
    static const GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, 0.0005f);
    glFogf(GL_FOG_START, 2000.0f);
    glFogf(GL_FOG_END, 7000.0f);
    glEnable(GL_FOG);
}

// The GL state the whole show keeps, set once after the uploads.
void setStandingGLState() {
    setLights();
    setFog();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // additive, weighted by the source alpha
    glEnable(GL_BLEND);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glViewport(0, 0, launchSettings.width, launchSettings.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
}

}  // namespace

int startDemo() {
    textureRegistry.initPool(texturePoolBytes);  // a failed allocation shows as missing textures
    for (const SceneFiles& row : sceneFiles) row.scene->textureRegistry = &textureRegistry;

    // The first failure ends start-up; what loaded before it stays until the program ends.
    for (const SceneFiles& row : sceneFiles) {
        if (row.scene->loadMesh(row.meshPath) != 0) {
            showErrorBox(row.meshMessage);
            return 0;
        }
        row.animation->init(row.scene->objects, row.scene->objectCount);
        if (row.animation->load(row.animationPath) != 0) {
            showErrorBox(row.animationMessage);
            return 0;
        }
    }
    for (const SceneFiles& row : sceneFiles) row.animation->applyTo(*row.scene);

    // A picture that cannot be read leaves its number with whatever the upload gives it.
    for (const PictureFile& picture : pictureFiles)
        pictureTextures.load(picture.path, static_cast<int32_t>(picture.number));

    setStandingGLState();

    showState.frameCounterC = sceneFlow.firstFrame;
    return 1;
}

void restoreDemoGL() {
    // In start-up's order: the pictures last, so they win the numbers they share.
    textureRegistry.uploadAgain();
    pictureTextures.uploadAgain();
    setStandingGLState();
}
