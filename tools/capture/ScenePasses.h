// The scene passes the timeline makes (which scene, through which camera, at which frame
// number) and whether each one shows motion: the measure of how much of the show's 3D moves.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class Scene;

struct ScenePass {
    int32_t segment = 0;  // timelineState while the pass was drawn
    const Scene* scene = nullptr;
    int32_t frame = 0;    // the frame number handed to the renderer
    int32_t camera = 0;
    bool mapped = false;  // drawMappedObject (object 1 through camera 0) rather than drawScene
};

// Points the timeline's two scene drawers at recorders that append every pass to `passes`
// and, when `draw` is set, draw it as the demo does. The scene passes take no random values
// and feed no counter, so leaving them undrawn changes nothing else in the show. The caller
// puts defaultTimelineDrawers back.
void recordScenePasses(std::vector<ScenePass>* passes, bool draw);

// Frames [first, last]; empty when first > last.
struct FrameSpan {
    int32_t first = 1, last = 0;
    bool holds(int32_t frame) const { return frame >= first && frame <= last; }
};

// The frames at which everything a pass draws is animated: the overlap of the key spans of
// the moving tracks it reads (the objects it draws and its camera; a track with one key stands
// still and does not count). Empty when nothing the pass draws moves. Outside the span at
// least one moving track holds its first or last key.
FrameSpan animatedSpan(const Scene& scene, int32_t camera, bool mapped);

struct InRangeCount {
    long passes = 0;
    long inRange = 0;  // passes whose frame lies in their animatedSpan
    double share() const { return passes ? static_cast<double>(inRange) / static_cast<double>(passes) : 0.0; }
};

// Per segment (key 0: all segments together).
std::map<int32_t, InRangeCount> countInRange(const std::vector<ScenePass>& passes);
