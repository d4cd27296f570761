// Demo start-up: the texture budget, the four scenes and their animations, the twelve
// pictures in their fixed texture numbers, and the standing GL state of the whole show.
#pragma once

#include <cstdint>

// Picture texture numbers.
enum PictureTexture : uint32_t {
    textureVesperine = 101,
    textureVesperine2 = 102,
    textureCrap = 111,
    texturePave = 112,
    textureEye = 113,
    textureQ = 114,
    textureK2 = 115,
    textureNaot2 = 116,
    textureWhitey = 117,
    textureIcki4 = 118,
    textureQMask = 1144,
    textureK2Mask = 1151,
};

// Loads everything the timeline draws and sets the standing GL state. Returns 1 when every
// scene and animation loaded, 0 after the failure has been shown in the error box.
// Needs a current GL context; runs once.
int startDemo();

// Everything startDemo put into GL, again, for a GL context that has lost it all (a browser
// gave a lost WebGL context back): every texture uploaded from the pictures start-up kept (the
// registry's, then the twelve pictures; no file is read) and the standing GL state set. The
// show's state is left alone. Needs a current GL context, after a startDemo that returned 1.
void restoreDemoGL();
