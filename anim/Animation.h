// The keyframe data of one scene: a pose track per object, a camera table and a light table
// (the Scene's own Camera and Light records), and the frame range. The Animation owns every
// list it reads; applyTo lends them to the Scene.
#pragma once

#include "scene/Keys.h"
#include "scene/Scene.h"

#include <cstdint>

struct AnimTrack {
    char* name = nullptr;       // owned copy of the driven object's name
    ObjectKey* keys = nullptr;  // owned; none while the track has no keys
    int32_t keyCount = 0;
};

class Animation {
public:
    AnimTrack* tracks = nullptr;  // one per scene object, in the scene's object order
    int32_t trackCount = 0;
    Camera* cameras = nullptr;    // one per camera block of the file
    int32_t cameraCount = 0;
    Light* lights = nullptr;      // one per light block of the file
    int32_t lightCount = 0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    int32_t frameExtra = 0;
    bool initialised = false;

    Animation() = default;
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // One track per object, named after it. 0 on success, 2 when memory runs out.
    int32_t init(const MeshObject* objects, int32_t count);
    // Reads an animation file (a data path, opened through openDataFile). 0 on success; 4 when
    // init has not succeeded, 1 with no tracks, a file that cannot be opened or a wrong magic,
    // 2 for a corrupt or short file or no memory; each failure writes a perror-style line.
    // After a failure the Animation keeps what it read and releases it when destroyed.
    int32_t load(const char* path);
    // Index of the first track whose name equals `name` exactly, or -1.
    int32_t findTrack(const char* name) const;
    // -1 when the lengths differ, else the number of differing positions (0: equal).
    static int32_t compareNames(const char* a, const char* b);
    // Lends every list to `scene` (no copies) and gives it the frame range. Scene objects,
    // cameras and lights beyond this Animation's tables are left without lists.
    void applyTo(Scene& scene) const;

private:
    void release();
    void releaseTables();
};

// The animations of the four scenes, constructed after the scenes and the texture registry.
extern Animation animationAmorp;
extern Animation animationAtunne;
extern Animation animationCubes;
extern Animation animationFlow;
