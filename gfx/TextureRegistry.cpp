// The named texture registry and its uncompressed TGA loader. Textures load on first use into
// the first free slot and are uploaded at once under the slot's index as GL texture name.
#include "gfx/TextureRegistry.h"

#include "base/DataFile.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool equalIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// Bytes a pixel takes in the file for the depths we read; 0 for the others, whose pixel data
// is never read.
int32_t storedBytesPerPixel(int32_t depth) {
    switch (depth) {
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

uint8_t expandFiveBits(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// Turns `count` pixels of 2 or 4 bytes into three bytes each, keeping the file's channel order
// (blue, green, red) as a 24-bit picture keeps it: a 32-bit pixel loses its fourth byte, a
// 16-bit pixel (x-r5-g5-b5, little-endian) has each field widened to eight bits.
void convertToThreeBytes(const uint8_t* in, int32_t bytesPerPixel, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i, out += 3) {
        if (bytesPerPixel == 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            in += 4;
        } else {
            const uint32_t p = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8;
            out[0] = expandFiveBits(p & 31);
            out[1] = expandFiveBits((p >> 5) & 31);
            out[2] = expandFiveBits((p >> 10) & 31);
            in += 2;
        }
    }
}

// The upload of a loaded picture: the bytes go up in file order (blue, green, red) declared as
// red, green, blue. Depths read as empty (no pixels) upload a 0 x 0 image.
void uploadPicture(int32_t textureNumber, int32_t width, int32_t height, const uint8_t* pixels) {
    const bool readable = pixels != nullptr;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureNumber));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, readable ? width : 0, readable ? height : 0, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, pixels);
}

void releaseSlot(TextureSlot* slot) {
    delete[] slot->name;
    slot->name = nullptr;
    delete[] slot->pixels;
    slot->pixels = nullptr;
}

}  // namespace

TextureRegistry::~TextureRegistry() {
    delete[] poolBlock;
    for (TextureSlot& slot : slots)
        if (slot.inUse) releaseSlot(&slot);
}

void TextureRegistry::initPool(int32_t sizeBytes) {
    if (sizeBytes < 1) {
        poolStatus = 3;
        return;
    }
    delete[] poolBlock;
    poolCursor = nullptr;
    poolRemaining = 0;
    poolSize = sizeBytes;
    poolBlock = new (std::nothrow) uint8_t[static_cast<size_t>(sizeBytes)];
    if (!poolBlock) {
        poolStatus = 1;
        return;
    }
    poolCursor = poolBlock;
    poolRemaining = poolSize;
    poolStatus = 0;
}

const char* TextureRegistry::texturePath(const char* name) {
    static char path[1024];
    if (!name) name = "";
    const char* part = std::strrchr(name, '\\');
    part = part ? part + 1 : name;
    // memmove, so that a name taken from an earlier result of this buffer still works.
    const size_t length = std::min(std::strlen(part), static_cast<size_t>(nameLimit));
    std::memmove(path + 4, part, length);
    std::memcpy(path, "gfx\\", 4);
    path[4 + length] = '\0';
    return path;
}

TextureSlot* TextureRegistry::getTexture(const char* name) {
    // A name too long for the path buffer cannot be a file we could open: it never matches a
    // loaded slot and fails like a missing file, rather than standing for its shortened path.
    const char* part = name ? std::strrchr(name, '\\') : nullptr;
    part = part ? part + 1 : (name ? name : "");
    const bool tooLong = std::strlen(part) > static_cast<size_t>(nameLimit);
    const char* path = texturePath(name);

    if (!tooLong)
        for (int32_t i = 0; i < slotCount; ++i)
            if (slots[i].inUse && equalIgnoringAsciiCase(path, slots[i].name)) return &slots[i];

    int32_t index = 0;
    while (index < slotLimit && slots[index].inUse) ++index;
    if (index == slotLimit) {
        std::printf("  shit... max texture number reached!\n");
        return nullptr;
    }

    int32_t result;
    if (tooLong) {
        errno = ENAMETOOLONG;
        std::perror("loadtga");
        result = 1;
    } else {
        result = loadTGA(path, &slots[index], index);
    }
    if (result != 0) {
        std::printf(" (!)-- Texture '%s' not found.\n", path);
        return nullptr;
    }

    slots[index].inUse = 1;
    slots[index].textureNumber = index;
    ++slotCount;
    return &slots[index];
}

int32_t TextureRegistry::loadTGA(const char* path, TextureSlot* slot, int32_t textureNumber) {
    FILE* file = openDataFile(path, "rb");
    if (!file) {
        std::perror("loadtga");
        return 1;
    }

    const size_t pathLength = std::strlen(path);
    slot->name = new (std::nothrow) char[pathLength + 1];
    if (!slot->name) {
        errno = ENOMEM;
        std::perror("new @ loadtga");
        std::fclose(file);
        return 1;
    }
    std::memcpy(slot->name, path, pathLength + 1);

    // Only width, height and depth are used; a short file reads its missing bytes as 0. What
    // opened but cannot be read (a folder) is unreadable, not an empty picture.
    uint8_t header[18] = {};
    if (std::fread(header, 1, sizeof header, file) < sizeof header && std::ferror(file)) {
        std::perror("loadtga");
        releaseSlot(slot);
        std::fclose(file);
        return 1;
    }
    const int32_t width = header[12] | header[13] << 8;
    const int32_t height = header[14] | header[15] << 8;
    const int32_t depth = header[16];

    // Every picture costs width x height x 4 of the budget, whatever its depth. The budget is
    // checked before anything is allocated, so a header naming a huge picture reserves no
    // memory; a picture that uses the budget up exactly still loads.
    const int64_t cost = static_cast<int64_t>(width) * height * 4;
    if (static_cast<int64_t>(poolRemaining) - cost < 0) {
        errno = ENOMEM;
        std::perror("pool empty!");
        releaseSlot(slot);
        std::fclose(file);
        return 2;
    }

    // The picture as uploaded: three bytes a pixel, zeroed so that rows missing from a short
    // file stay 0. 16- and 32-bit rows are read into a row buffer and converted into place;
    // other depths read nothing and upload an empty image.
    const int32_t bytesPerPixel = storedBytesPerPixel(depth);
    const size_t fileRowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    uint8_t* rowBuffer = nullptr;
    bool allocated = true;
    if (bytesPerPixel != 0) {
        slot->pixels = new (std::nothrow) uint8_t[rowBytes * static_cast<size_t>(height)]();
        allocated = slot->pixels != nullptr;
        if (allocated && bytesPerPixel != 3) {
            rowBuffer = new (std::nothrow) uint8_t[fileRowBytes];
            allocated = rowBuffer != nullptr;
        }
    }
    if (!allocated) {
        errno = ENOMEM;
        std::perror("tga2");
        slot->width = 0;
        slot->height = 0;
        releaseSlot(slot);
        std::fclose(file);
        return 3;
    }

    // Pixel data follows the header directly, one read per row. The first row in the file
    // becomes the last row of the buffer, so a bottom-left-origin file comes out top row first.
    if (bytesPerPixel != 0) {
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* dest = slot->pixels + static_cast<size_t>(height - 1 - row) * rowBytes;
            uint8_t* read = rowBuffer ? rowBuffer : dest;
            const size_t got = std::fread(read, 1, fileRowBytes, file);
            if (rowBuffer) {
                // Pixels the file no longer holds convert from zero bytes to black.
                std::memset(rowBuffer + got, 0, fileRowBytes - got);
                convertToThreeBytes(rowBuffer, bytesPerPixel, static_cast<size_t>(width), dest);
            }
            if (got < fileRowBytes) break;
        }
    }
    delete[] rowBuffer;

    slot->width = width;
    slot->height = height;
    poolCursor += cost;
    poolRemaining -= static_cast<int32_t>(cost);

    uploadPicture(textureNumber, width, height, slot->pixels);

    std::fclose(file);
    return 0;
}

void TextureRegistry::uploadAgain() const {
    for (int32_t i = 0; i < slotCount; ++i) {
        const TextureSlot& slot = slots[i];
        if (slot.inUse) uploadPicture(slot.textureNumber, slot.width, slot.height, slot.pixels);
    }
}
