// The named texture registry: 128 slots of TGA pictures loaded from gfx\ on first use and
// uploaded under a GL texture number equal to the slot index, within a memory budget (pool).
#pragma once

#include <cstdint>

struct TextureSlot {
    char* name = nullptr;       // owned; the path as built by texturePath ("gfx\...")
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;  // owned; the pixel rows as read
    int32_t inUse = 0;          // nonzero once the slot holds a loaded texture
    int32_t textureNumber = 0;  // the GL texture name; always the slot's index
};

class TextureRegistry {
public:
    static constexpr int32_t slotLimit = 128;

    uint8_t* poolBlock = nullptr;  // the block reserved by initPool; owned
    uint8_t* poolCursor = nullptr; // first byte not yet reserved
    int32_t poolSize = 0;
    int32_t poolRemaining = 0;
    TextureSlot slots[slotLimit];
    int32_t slotCount = 0;
    int32_t poolStatus = 0;        // 0 ready, 1 allocation failed, 3 size below 1

    TextureRegistry() = default;
    ~TextureRegistry();
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;

    void initPool(int32_t sizeBytes);
    // The slot holding the texture file `name` (only the part after its last backslash
    // counts), loaded on first use; null when it cannot be loaded. Needs a current GL context.
    TextureSlot* getTexture(const char* name);
    // "gfx\" plus the part of `name` after its last backslash, in one static 1024-byte buffer.
    static const char* texturePath(const char* name);
    // Reads one TGA picture into `slot` and uploads it. 0 ok, 1 open/name, 2 budget, 3 memory.
    int32_t loadTGA(const char* path, TextureSlot* slot, int32_t textureNumber);
};

// The one registry of the process, shared by the four scenes.
extern TextureRegistry textureRegistry;
