// The animation reader: one track per scene object, matched by name to the object blocks of a
// "_vorlinanim" file, plus the camera and light tables and the frame range.
//
// Lists are sized from their counts before their keys are read. Input outside the format (a
// file that ends early, a negative count, an over-long name) stops the load with status 2 and
// a perror-style line; what was read so far stays owned and is released by the destructor.
#include "anim/Animation.h"

#include "base/DataFile.h"
#include "scene/BinaryReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t trackNameLimit = 255;  // bytes, without the 0 byte

template <typename T>
T* obtain(int32_t count) {
    if (count < 0) return nullptr;
    return new (std::nothrow) T[count]();
}

int32_t fail(const char* text, int errorNumber) {
    reportError(text, errorNumber);
    return 2;
}

// A vector key list: its count, then int16 frame and three floats per key. On success the
// list and its count are stored; on an allocation failure `text` is written.
int32_t readVectorKeys(BinaryReader& in, const char* text, VectorKey*& keys, int32_t& count) {
    int16_t n;
    if (!in.i16(n)) {
        reportUnexpectedEnd(in.file());
        return 2;
    }
    if (n < 0) {
        reportCorrupted();
        return 2;
    }
    if (!(keys = obtain<VectorKey>(n))) return fail(text, ENOMEM);
    count = n;
    for (int32_t i = 0; i < n; ++i) {
        if (!in.i16(keys[i].frame) || !in.vec3(keys[i].value)) {
            reportUnexpectedEnd(in.file());
            return 2;
        }
    }
    return 0;
}

void releaseCameraLists(Camera& c) {
    delete[] c.fovList;
    delete[] c.positionKeys;
    delete[] c.targetKeys;
    c.fovList = nullptr;
    c.positionKeys = c.targetKeys = nullptr;
    c.fovCount = c.positionKeyCount = c.targetKeyCount = 0;
}

}  // namespace

Animation::~Animation() { release(); }

// Everything the Animation owns: track names and keys, the camera and light tables and every
// list they hold. Leaves an empty, uninitialised Animation.
void Animation::release() {
    for (int32_t i = 0; i < trackCount; ++i) {
        delete[] tracks[i].name;
        delete[] tracks[i].keys;
    }
    delete[] tracks;
    tracks = nullptr;
    trackCount = 0;
    releaseTables();
    initialised = false;
}

void Animation::releaseTables() {
    for (int32_t i = 0; i < cameraCount; ++i) releaseCameraLists(cameras[i]);
    delete[] cameras;
    cameras = nullptr;
    cameraCount = 0;
    for (int32_t i = 0; i < lightCount; ++i) delete[] lights[i].keys;
    delete[] lights;
    lights = nullptr;
    lightCount = 0;
}

int32_t Animation::init(const MeshObject* objects, int32_t count) {
    release();
    AnimTrack* table = obtain<AnimTrack>(count);
    if (!table) return fail("nomem @ anim init", count < 0 ? EINVAL : ENOMEM);
    tracks = table;
    for (int32_t i = 0; i < count; ++i) {
        // An object of a part-loaded scene may have no name; its track is named "".
        const char* name = objects[i].name ? objects[i].name : "";
        const size_t length = std::strlen(name);
        char* copy = new (std::nothrow) char[length + 1];
        if (!copy) {
            trackCount = i;  // the names copied so far are released with the table
            return fail("nomem @ anim init name", ENOMEM);
        }
        std::memcpy(copy, name, length + 1);
        tracks[i].name = copy;
        trackCount = i + 1;
    }
    trackCount = count;
    firstFrame = lastFrame = frameExtra = 0;
    initialised = true;
    return 0;
}

int32_t Animation::compareNames(const char* a, const char* b) {
    const size_t length = std::strlen(a);
    if (length != std::strlen(b)) return -1;
    int32_t differences = 0;
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i]) ++differences;
    return differences;
}

int32_t Animation::findTrack(const char* name) const {
    for (int32_t i = 0; i < trackCount; ++i)
        if (compareNames(name, tracks[i].name) == 0) return i;
    return -1;
}

int32_t Animation::load(const char* path) {
    if (!initialised) {
        reportError("animation not initialized", EINVAL);
        return 4;
    }
    if (trackCount < 1) {
        reportError("animation not initialized", EINVAL);
        return 1;
    }
    FILE* file = openDataFile(path, "rb");
    if (!file) {
        std::perror("Unable to open file");
        return 1;
    }
    FileCloser closer(file);
    BinaryReader in(file);

    char magic[12];
    if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, "_vorlinanim", 12) != 0) {
        reportError("This is not a valid anim file", EINVAL);
        return 1;
    }

    // A second load starts from empty tables and tracks instead of leaking the first one's.
    releaseTables();
    for (int32_t i = 0; i < trackCount; ++i) {
        delete[] tracks[i].keys;
        tracks[i].keys = nullptr;
        tracks[i].keyCount = 0;
    }

    int16_t header[6];  // reserved, first, last, extra, cameras, lights
    for (int16_t& h : header) {
        if (!in.i16(h)) {
            reportUnexpectedEnd(file);
            return 2;
        }
    }
    firstFrame = header[1];
    lastFrame = header[2];
    frameExtra = header[3];
    const int32_t cameraTotal = header[4], lightTotal = header[5];
    if (cameraTotal < 0 || lightTotal < 0) {
        reportCorrupted();
        return 2;
    }
    if (!(cameras = obtain<Camera>(cameraTotal))) return fail("nomem @ cam list init", ENOMEM);
    cameraCount = cameraTotal;
    if (!(lights = obtain<Light>(lightTotal))) return fail("nomem @ light list init", ENOMEM);
    lightCount = lightTotal;

    for (int32_t c = 0; c < cameraCount; ++c) {
        Camera& camera = cameras[c];
        int16_t fovCount;
        if (!in.i16(fovCount)) {
            reportUnexpectedEnd(file);
            return 2;
        }
        if (fovCount < 0) {
            reportCorrupted();
            return 2;
        }
        if (!(camera.fovList = obtain<float>(fovCount))) return fail("camera fovlist", ENOMEM);
        camera.fovCount = fovCount;
        for (int32_t i = 0; i < fovCount; ++i) {
            if (!in.f32(camera.fovList[i])) {
                reportUnexpectedEnd(file);
                return 2;
            }
        }
        int32_t status = readVectorKeys(in, "camera animlist 1", camera.positionKeys, camera.positionKeyCount);
        if (status == 0) status = readVectorKeys(in, "camera animlist 2", camera.targetKeys, camera.targetKeyCount);
        if (status != 0) return status;
    }

    for (int32_t l = 0; l < lightCount; ++l) {
        Light& light = lights[l];
        int16_t kind;
        if (!in.i16(kind) || !in.f32(light.colour[0]) || !in.f32(light.colour[1]) ||
            !in.f32(light.colour[2]) || !in.f32(light.param)) {
            reportUnexpectedEnd(file);
            return 2;
        }
        light.kind = kind;
        const int32_t status = readVectorKeys(in, "light animlist 1", light.keys, light.keyCount);
        if (status != 0) return status;
    }

    for (;;) {
        int16_t marker;
        if (!in.i16(marker)) {
            reportUnexpectedEnd(file);
            return 2;
        }
        if (marker == 0) return 0;

        char name[trackNameLimit + 1];
        size_t length;
        switch (in.string(name, trackNameLimit, length)) {
        case BinaryReader::StringStatus::endOfFile:
            reportUnexpectedEnd(file);
            return 2;
        case BinaryReader::StringStatus::tooLong:
            reportCorrupted();
            return 2;
        case BinaryReader::StringStatus::ok:
            break;
        }
        const int32_t index = findTrack(name);
        if (index == -1) {
            reportCorrupted();
            return 2;
        }
        AnimTrack& track = tracks[index];
        // A later block for the same object replaces the keys of the earlier one.
        delete[] track.keys;
        track.keys = nullptr;
        track.keyCount = 0;

        int16_t keyCount;
        if (!in.i16(keyCount)) {
            reportUnexpectedEnd(file);
            return 2;
        }
        if (keyCount <= 0) {
            std::printf("no animakeys!\n");
            continue;
        }
        if (!(track.keys = obtain<ObjectKey>(keyCount))) return fail("animkeylist", ENOMEM);
        track.keyCount = keyCount;
        for (int32_t k = 0; k < keyCount; ++k) {
            float f[12];
            if (!in.i16(track.keys[k].frame)) {
                reportUnexpectedEnd(file);
                return 2;
            }
            for (float& v : f) {
                if (!in.f32(v)) {
                    reportUnexpectedEnd(file);
                    return 2;
                }
            }
            track.keys[k].pose = Matrix4(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
        }
    }
}
