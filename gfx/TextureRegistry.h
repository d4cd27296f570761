// The named texture registry: 128 slots of TGA pictures loaded from gfx\ on first use and
// uploaded under a GL texture number equal to the slot index, within a memory budget (pool).
#pragma once

#include <cstdint>

struct TextureSlot {
    char* name = nullptr;       // owned; the path as built by texturePath ("gfx\...")
    int32_t width = 0;          // from the TGA header
    int32_t height = 0;
    uint8_t* pixels = nullptr;  // owned; the picture as uploaded: width x height three-byte
                                // pixels in file byte order, last file row first (16- and
                                // 32-bit pictures converted); null for depths read as empty
    int32_t inUse = 0;          // nonzero once the slot holds a loaded texture
    int32_t textureNumber = 0;  // the GL texture name; always the slot's index
};

class TextureRegistry {
public:
    static constexpr int32_t slotLimit = 128;
    // Longest name part kept behind "gfx\" in the 1024-byte path buffer.
    static constexpr int32_t nameLimit = 1019;

    uint8_t* poolBlock = nullptr;  // the block reserved by initPool; owned
    uint8_t* poolCursor = nullptr; // first byte not yet reserved
    int32_t poolSize = 0;          // size of the block as requested
    int32_t poolRemaining = 0;     // bytes not yet reserved
    TextureSlot slots[slotLimit];
    int32_t slotCount = 0;         // the used slots are always 0 to slotCount - 1
    int32_t poolStatus = 0;        // 0 ready, 1 allocation failed, 3 size below 1

    TextureRegistry() = default;
    ~TextureRegistry();
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;

    // Sets up the budget every loaded picture draws width x height x 4 bytes from; the outcome
    // is left in poolStatus. A second call replaces the first block.
    void initPool(int32_t sizeBytes);
    // The slot holding the texture file `name` (only the part after its last backslash
    // counts, compared ignoring ASCII case), loaded into the first free slot on first use;
    // null when it cannot be loaded, and then no slot or budget is used. Needs a current GL
    // context.
    TextureSlot* getTexture(const char* name);
    // "gfx\" plus the part of `name` after its last backslash, in one static 1024-byte buffer
    // shared by all calls. A part longer than nameLimit is cut to nameLimit characters.
    static const char* texturePath(const char* name);
    // Reads one TGA picture into `slot` and uploads it as GL texture `textureNumber`.
    // 0 ok, 1 open/name, 2 budget, 3 memory. On failure the slot is left empty.
    int32_t loadTGA(const char* path, TextureSlot* slot, int32_t textureNumber);
    // Uploads every loaded slot's picture again, from the pixels the slot keeps, exactly as
    // loadTGA uploaded it: for a GL context that lost its textures. Reads no file and changes no
    // slot. Needs a current GL context.
    void uploadAgain() const;
};

// The one registry of the process, shared by the four scenes.
extern TextureRegistry textureRegistry;
