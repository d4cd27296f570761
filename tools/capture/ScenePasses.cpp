// Recording the timeline's scene passes and measuring them against the scenes' key spans.
#include "tools/capture/ScenePasses.h"

#include "scene/Keys.h"
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "scene/Scene.h"

#include <algorithm>

namespace {

// Set by recordScenePasses; the recorders append through it, so it must be set before the timeline
// draws.
std::vector<ScenePass>* recording = nullptr;
bool drawRecorded = false;

void recordScene(Scene& scene, int32_t frame, int32_t camera, uint32_t texture, float alpha) {
    // segment is the show's timelineState at the moment of the call, and a drawScene pass records
    // its own camera.
    recording->push_back({showState.timelineState, &scene, frame, camera, false});
    // Draws through the demo's own drawers, not timelineDrawers, which now point at this recorder.
    if (drawRecorded) defaultTimelineDrawers.scene(scene, frame, camera, texture, alpha);
}

void recordMappedObject(Scene& scene, int32_t frame, float alpha) {
    // Mapped passes are recorded with camera 0.
    recording->push_back({showState.timelineState, &scene, frame, 0, true});
    if (drawRecorded) defaultTimelineDrawers.mappedObject(scene, frame, alpha);
}

// Narrows `span` to the keys of one track, when that track moves.
template <typename Key>
void narrowTo(FrameSpan& span, bool& anyMoving, const Key* keys, int32_t count) {
    // A null or one-key track stands still and leaves the span alone.
    if (!keys || count < 2) return;
    const int32_t first = keys[0].frame, last = keys[count - 1].frame;
    // The first moving track sets the span and later ones narrow it: camera keys 10..200 and
    // object keys 50..300 give 50..200. Tracks that don't overlap leave first > last, an empty
    // span.
    span.first = anyMoving ? std::max(span.first, first) : first;
    span.last = anyMoving ? std::min(span.last, last) : last;
    anyMoving = true;
}

}  // namespace

void recordScenePasses(std::vector<ScenePass>* passes, bool draw) {
    recording = passes;
    drawRecorded = draw;
    timelineDrawers.scene = recordScene;
    timelineDrawers.mappedObject = recordMappedObject;
}

FrameSpan animatedSpan(const Scene& scene, int32_t camera, bool mapped) {
    FrameSpan span;
    bool anyMoving = false;
    // A camera index outside the scene reads no camera keys.
    if (camera >= 0 && camera < scene.cameraCount) {
        const Camera& c = scene.cameras[camera];
        narrowTo(span, anyMoving, c.positionKeys, c.positionKeyCount);
        narrowTo(span, anyMoving, c.targetKeys, c.targetKeyCount);
    }
    // Mapped passes read object 1 only; other passes read every object.
    for (int32_t i = mapped ? 1 : 0; i < scene.objectCount && (!mapped || i == 1); ++i)
        narrowTo(span, anyMoving, scene.objects[i].keys, scene.objects[i].keyCount);
    return anyMoving ? span : FrameSpan();
}

std::map<int32_t, InRangeCount> countInRange(const std::vector<ScenePass>& passes) {
    std::map<int32_t, InRangeCount> counts;
    for (const ScenePass& pass : passes) {
        const bool in = animatedSpan(*pass.scene, pass.camera, pass.mapped).holds(pass.frame);
        // Each pass counts twice: under its own segment and under key 0, the total.
        for (int32_t key : {pass.segment, 0}) {
            ++counts[key].passes;
            counts[key].inRange += in;
        }
    }
    return counts;
}
