// Placeholder until the animation reader lands.
#include "anim/Animation.h"

Animation::~Animation() {}
int32_t Animation::init(const MeshObject*, int32_t) { return 2; }
int32_t Animation::load(const char*) { return 4; }
int32_t Animation::findTrack(const char*) const { return -1; }
int32_t Animation::compareNames(const char*, const char*) { return -1; }
void Animation::applyTo(Scene&) const {}
void Camera::evaluateCamera(int32_t) {}
