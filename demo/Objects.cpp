// The show's global objects, defined in one place so they are constructed in this order
// (scenes, then the texture registry and the pictures, then the animations) and destroyed in
// the reverse.
#include "anim/Animation.h"
#include "gfx/Picture.h"
#include "gfx/TextureRegistry.h"
#include "scene/Scene.h"

Scene sceneAmorp;
Scene sceneAtunne;
Scene sceneCubes;
Scene sceneFlow;

TextureRegistry textureRegistry;
PictureTextures pictureTextures;

Animation animationAmorp;
Animation animationAtunne;
Animation animationCubes;
Animation animationFlow;
