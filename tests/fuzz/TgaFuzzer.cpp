// Fuzzes the TGA loader through the registry: any bytes as gfx\f.tga, loaded into an empty
// registry with the demo's 4 MiB budget and uploaded to a real offscreen GL context.
#include "gfx/TextureRegistry.h"
#include "tests/fuzz/GfxFuzzSupport.h"

#include <cstdint>
#include <cstdlib>

namespace {

// One registry for the whole run, emptied after each input: setting up the 4 MiB pool per
// input would cost more than the load itself.
TextureRegistry registry;

void empty(TextureRegistry& r) {
    for (int32_t i = 0; i < r.slotCount; ++i) {
        TextureSlot& slot = r.slots[i];
        delete[] slot.name;
        delete[] slot.pixels;
        slot = TextureSlot();
    }
    r.slotCount = 0;
    r.poolCursor = r.poolBlock;
    r.poolRemaining = r.poolSize;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv, "gfx");
    fuzzsupport::makeGLCurrent();
    registry.initPool(4194304);
    if (registry.poolStatus != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::writeFile("gfx/f.tga", data, size);
    TextureSlot* slot = registry.getTexture("f.tga");
    // Whatever the bytes, the budget never goes below zero and a load takes exactly one slot;
    // a failed load leaves the slot empty.
    if (registry.poolRemaining < 0) std::abort();
    if ((slot != nullptr) != (registry.slotCount == 1)) std::abort();
    if (!slot && (registry.slots[0].name || registry.slots[0].pixels)) std::abort();
    empty(registry);
    return 0;
}
