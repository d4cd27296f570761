// The texture registry and its TGA loader against real offscreen GL: slots, names, the budget,
// and the pixels that reach the texture objects, read back with glGetTexImage.
#include "gfx/TextureRegistry.h"

#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An uncompressed true-colour TGA: the 18-byte header, then `data` as the pixel bytes.
std::string tgaFile(int width, int height, int depth, const Bytes& data = {}) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    bytes.append(data.begin(), data.end());
    return bytes;
}

struct TexImage {
    int width = 0, height = 0;
    Bytes rgb;
};

TexImage readTexture(int32_t number) {
    TexImage image;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(number));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    if (!image.rgb.empty()) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    }
    return image;
}

class TextureRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        registry.initPool(4194304);
        ASSERT_EQ(registry.poolStatus, 0);
    }

    // getTexture with standard output and standard error captured.
    TextureSlot* get(const char* name) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        TextureSlot* slot = registry.getTexture(name);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return slot;
    }

    TestGLContext gl;
    TempDir dir;
    ScopedWorkingDirectory cwd{dir.path()};
    TextureRegistry registry;
    std::string out, err;
};

TEST(TexturePath, KeepsThePartAfterTheLastBackslashBehindGfx) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\maps\\Wood.tga", "gfx\\Wood.tga"},
        {"wood.tga", "gfx\\wood.tga"},
        {"maps/stone.tga", "gfx\\maps/stone.tga"},
        {"D:stone.tga", "gfx\\D:stone.tga"},
        {"maps\\", "gfx\\"},
        {"", "gfx\\"},
    };
    for (const auto& c : cases) EXPECT_STREQ(TextureRegistry::texturePath(c.name), c.path) << c.name;

    // A name taken from an earlier result comes back unchanged.
    EXPECT_STREQ(TextureRegistry::texturePath(TextureRegistry::texturePath("x\\rock.tga")), "gfx\\rock.tga");

    const std::string longest(TextureRegistry::nameLimit, 'a');
    EXPECT_EQ(TextureRegistry::texturePath(("x\\" + longest).c_str()), "gfx\\" + longest);
    EXPECT_EQ(TextureRegistry::texturePath((longest + "bcd").c_str()), "gfx\\" + longest);
}

TEST(TexturePool, SizeBelowOneChangesNothingButTheStatus) {
    for (int32_t size : {0, -5}) {
        TextureRegistry registry;
        registry.initPool(size);
        EXPECT_EQ(registry.poolStatus, 3);
        EXPECT_EQ(registry.poolBlock, nullptr);
        EXPECT_EQ(registry.poolSize, 0);
        EXPECT_EQ(registry.poolRemaining, 0);
    }
    TextureRegistry registry;
    registry.initPool(1000);
    EXPECT_EQ(registry.poolStatus, 0);
    EXPECT_EQ(registry.poolSize, 1000);
    EXPECT_EQ(registry.poolRemaining, 1000);
    EXPECT_EQ(registry.poolCursor, registry.poolBlock);
    EXPECT_NE(registry.poolBlock, nullptr);
}

TEST_F(TextureRegistryTest, TwoSpellingsOfOneFileShareTheFirstSlot) {
    dir.write("gfx/Wood.tga", tgaFile(1, 1, 24, {1, 2, 3}));

    TextureSlot* first = get("C:\\maps\\Wood.tga");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &registry.slots[0]);
    EXPECT_EQ(first->textureNumber, 0);
    EXPECT_TRUE(first->inUse);
    EXPECT_STREQ(first->name, "gfx\\Wood.tga");
    EXPECT_EQ(out, "");

    // The other spelling is found by the case-insensitive lookup (the file system is not
    // asked), so the slot keeps the first spelling and the budget is charged once.
    EXPECT_EQ(get("WOOD.TGA"), first);
    EXPECT_STREQ(first->name, "gfx\\Wood.tga");
    EXPECT_EQ(registry.slotCount, 1);
    EXPECT_EQ(registry.poolRemaining, 4194304 - 4);
    EXPECT_EQ(registry.poolCursor, registry.poolBlock + 4);

    // The first texture lives in GL texture name 0.
    TexImage image = readTexture(0);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.rgb, (Bytes{1, 2, 3}));
}

TEST_F(TextureRegistryTest, FailedLoadsTakeNoSlotAndTheNextTextureGetsIt) {
    dir.write("gfx/stone.tga", tgaFile(1, 1, 24, {9, 8, 7}));

    EXPECT_EQ(get("missing.tga"), nullptr);
    EXPECT_EQ(out, " (!)-- Texture 'gfx\\missing.tga' not found.\n");
    EXPECT_EQ(err.rfind("loadtga: ", 0), 0u) << err;

    const std::string tooLong(TextureRegistry::nameLimit + 1, 'a');
    EXPECT_EQ(get(tooLong.c_str()), nullptr);
    EXPECT_EQ(out, " (!)-- Texture 'gfx\\" + tooLong.substr(1) + "' not found.\n");
    EXPECT_EQ(err.rfind("loadtga: ", 0), 0u) << err;

    // A name that ends in a backslash, or names a folder, opens something that cannot be read
    // as a file: it fails like a missing file rather than loading as an empty picture.
    dir.write("gfx/folder.tga/inside", "");
    for (const char* name : {"maps\\", "folder.tga"}) {
        EXPECT_EQ(get(name), nullptr) << name;
        EXPECT_EQ(err.rfind("loadtga: ", 0), 0u) << name << ": " << err;
        EXPECT_NE(out.find(" not found.\n"), std::string::npos) << name;
    }

    EXPECT_EQ(registry.slotCount, 0);
    EXPECT_EQ(registry.slots[0].name, nullptr);
    EXPECT_EQ(registry.poolRemaining, 4194304);

    TextureSlot* slot = get("stone.tga");
    ASSERT_EQ(slot, &registry.slots[0]);
    EXPECT_EQ(slot->textureNumber, 0);
    EXPECT_EQ(readTexture(0).rgb, (Bytes{9, 8, 7}));
}

TEST_F(TextureRegistryTest, The129thTextureIsRefusedWithSlotsFullAndBudgetLeft) {
    for (int i = 0; i <= TextureRegistry::slotLimit; ++i)
        dir.write("gfx/t" + std::to_string(i) + ".tga", tgaFile(1, 1, 24, {uint8_t(i), 0, 0}));
    for (int i = 0; i < TextureRegistry::slotLimit; ++i) {
        TextureSlot* slot = get(("t" + std::to_string(i) + ".tga").c_str());
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->textureNumber, i);
    }
    EXPECT_EQ(readTexture(127).rgb, (Bytes{127, 0, 0}));

    EXPECT_EQ(get("t128.tga"), nullptr);
    EXPECT_EQ(out, "  shit... max texture number reached!\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(registry.slotCount, 128);
    EXPECT_EQ(registry.poolRemaining, 4194304 - 128 * 4);

    // Textures already loaded are still found.
    EXPECT_EQ(get("T5.TGA"), &registry.slots[5]);
}

TEST_F(TextureRegistryTest, SixteenPicturesOf256SquaredFillTheBudgetExactlyWhateverTheDepth) {
    const int depths[] = {24, 32, 16, 8};
    for (int i = 0; i < 17; ++i) {
        const int depth = depths[i % 4];
        const Bytes data(256 * 256 * static_cast<size_t>(depth / 8), static_cast<uint8_t>(i));
        dir.write("gfx/p" + std::to_string(i) + ".tga", tgaFile(256, 256, depth, data));
    }
    for (int i = 0; i < 16; ++i) ASSERT_NE(get(("p" + std::to_string(i) + ".tga").c_str()), nullptr) << i;
    EXPECT_EQ(registry.poolRemaining, 0);
    EXPECT_EQ(registry.poolCursor, registry.poolBlock + 4194304);

    EXPECT_EQ(get("p16.tga"), nullptr);
    EXPECT_EQ(err.rfind("pool empty!: ", 0), 0u) << err;
    EXPECT_EQ(out, " (!)-- Texture 'gfx\\p16.tga' not found.\n");
    EXPECT_EQ(registry.slotCount, 16);
    EXPECT_EQ(registry.slots[16].name, nullptr);
    EXPECT_EQ(registry.slots[16].pixels, nullptr);

    // A picture of no pixels costs nothing and still loads with the budget at 0.
    dir.write("gfx/none.tga", tgaFile(0, 0, 24));
    EXPECT_EQ(get("none.tga"), &registry.slots[16]);
}

TEST_F(TextureRegistryTest, EmptyAndShortHeadersReadTheirMissingBytesAsZero) {
    dir.write("gfx/empty.tga", "");
    // Width 2 present; height and depth missing, so 2 x 0 at depth 0.
    dir.write("gfx/short.tga", tgaFile(2, 0, 0).substr(0, 14));

    TextureSlot* empty = get("empty.tga");
    ASSERT_EQ(empty, &registry.slots[0]);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->height, 0);
    TexImage image = readTexture(0);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);

    TextureSlot* shortHeader = get("short.tga");
    ASSERT_EQ(shortHeader, &registry.slots[1]);
    EXPECT_EQ(shortHeader->width, 2);
    EXPECT_EQ(shortHeader->height, 0);
    EXPECT_EQ(registry.slotCount, 2);
    EXPECT_EQ(registry.poolRemaining, 4194304);
}

TEST_F(TextureRegistryTest, RowsAreReversedAndBytesUploadedInFileOrder) {
    // 2 x 3 at 24 bits: file rows A, B, C (bottom-left origin) come out C, B, A.
    const Bytes rowA = {1, 2, 3, 4, 5, 6}, rowB = {11, 12, 13, 14, 15, 16}, rowC = {21, 22, 23, 24, 25, 26};
    Bytes file = rowA;
    file.insert(file.end(), rowB.begin(), rowB.end());
    file.insert(file.end(), rowC.begin(), rowC.end());
    dir.write("gfx/rows.tga", tgaFile(2, 3, 24, file));

    TextureSlot* slot = get("rows.tga");
    ASSERT_NE(slot, nullptr);
    Bytes expected = rowC;
    expected.insert(expected.end(), rowB.begin(), rowB.end());
    expected.insert(expected.end(), rowA.begin(), rowA.end());
    EXPECT_EQ(Bytes(slot->pixels, slot->pixels + 18), expected);

    TexImage image = readTexture(slot->textureNumber);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.rgb, expected);

    // The registry sets linear filtering and leaves the wrap mode at its default.
    GLint minFilter = 0, magFilter = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(TextureRegistryTest, OtherDepthsAreConvertedToThreeBytesOrUploadNothing) {
    const struct {
        const char* file;
        int depth;
        Bytes data;       // 1 x 2 pixels, file order
        Bytes uploaded;   // what GL holds, rows reversed
    } cases[] = {
        // 32 bits: the fourth byte is dropped.
        {"deep.tga", 32, {10, 20, 30, 40, 50, 60, 70, 80}, {50, 60, 70, 10, 20, 30}},
        // 16 bits, x-r5-g5-b5: 0x7c00 is full red, 0x03e0 full green, 0x0001 the lowest blue.
        {"red.tga", 16, {0x00, 0x7c, 0xe0, 0x03}, {0, 255, 0, 0, 0, 255}},
        {"low.tga", 16, {0x01, 0x00, 0x10, 0x42}, {132, 132, 132, 8, 0, 0}},
    };
    for (const auto& c : cases) {
        dir.write(std::string("gfx/") + c.file, tgaFile(1, 2, c.depth, c.data));
        TextureSlot* slot = get(c.file);
        ASSERT_NE(slot, nullptr) << c.file;
        EXPECT_EQ(Bytes(slot->pixels, slot->pixels + 6), c.uploaded) << c.file;
        EXPECT_EQ(readTexture(slot->textureNumber).rgb, c.uploaded) << c.file;
    }

    // An 8-bit picture reads nothing and leaves an empty image, yet holds its slot and budget.
    dir.write("gfx/indexed.tga", tgaFile(4, 4, 8, Bytes(16, 7)));
    TextureSlot* indexed = get("indexed.tga");
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->width, 4);
    EXPECT_EQ(indexed->pixels, nullptr);
    EXPECT_EQ(readTexture(indexed->textureNumber).width, 0);
    EXPECT_EQ(registry.poolRemaining, 4194304 - 3 * 8 - 64);
}

TEST_F(TextureRegistryTest, PixelsMissingFromAShortFileAreZero) {
    // 2 x 3 pictures with only one and a half rows of pixel data.
    const struct {
        const char* file;
        int depth;
        Bytes data;
        Bytes uploaded;
    } cases[] = {
        {"cut24.tga", 24, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 0, 0, 0, 7, 8, 9, 0, 0, 0, 1, 2, 3, 4, 5, 6}},
        // The bytes of a cut pixel that are there are kept, as at 24 bits.
        {"cut32.tga", 32, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10}, {0, 0, 0, 0, 0, 0, 7, 8, 9, 10, 0, 0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        dir.write(std::string("gfx/") + c.file, tgaFile(2, 3, c.depth, c.data));
        TextureSlot* slot = get(c.file);
        ASSERT_NE(slot, nullptr) << c.file;
        EXPECT_EQ(Bytes(slot->pixels, slot->pixels + 18), c.uploaded) << c.file;
        EXPECT_EQ(readTexture(slot->textureNumber).rgb, c.uploaded) << c.file;
    }
}

}  // namespace

// A GL context that lost its textures gets them back from the slots: into a new context, every
// loaded picture goes up as loadTGA put it, with its filters; an empty image stays empty.
TEST_F(TextureRegistryTest, UploadAgainPutsEveryLoadedPictureIntoANewContextAsLoaded) {
    dir.write("gfx/wide.tga", tgaFile(3, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    dir.write("gfx/deep.tga", tgaFile(1, 2, 32, {10, 20, 30, 40, 50, 60, 70, 80}));
    dir.write("gfx/indexed.tga", tgaFile(4, 4, 8, Bytes(16, 7)));
    std::vector<std::pair<int32_t, TexImage>> loaded;
    for (const char* name : {"wide.tga", "deep.tga", "indexed.tga"}) {
        TextureSlot* slot = get(name);
        ASSERT_NE(slot, nullptr) << name;
        loaded.emplace_back(slot->textureNumber, readTexture(slot->textureNumber));
    }
    ASSERT_EQ(loaded[0].second.width, 3);

    TestGLContext fresh;  // current from here on, with no texture of the old one
    ASSERT_TRUE(fresh.ok());
    ASSERT_EQ(readTexture(loaded[0].first).width, 0);
    registry.uploadAgain();
    for (const auto& [number, image] : loaded) {
        const TexImage again = readTexture(number);
        EXPECT_EQ(again.width, image.width) << "texture " << number;
        EXPECT_EQ(again.height, image.height) << "texture " << number;
        EXPECT_EQ(again.rgb, image.rgb) << "texture " << number;
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, GL_LINEAR) << "texture " << number;
        EXPECT_EQ(magFilter, GL_LINEAR) << "texture " << number;
    }
    EXPECT_EQ(registry.slotCount, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
