// Contact sheet: picking a frame per segment, shrinking it, labelling and laying out the grid.
#include "tools/capture/ContactSheet.h"

#include "tools/capture/Palette.h"
#include "tools/capture/PngFile.h"

#include <algorithm>
#include <cstdio>

namespace {

// 5 x 7 glyphs, one byte per row, the leftmost pixel in bit 4.
struct Glyph {
    // The character drawn; glyphFor finds it by searching the table in order.
    char c;
    uint8_t rows[7];
};
// Holds the characters that write's labels produce: the digits, '.', space, and the capitals of
// SEGMENT and of the trailing S.
const Glyph font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};
// Anything else shows as a hollow box, so a missing glyph is visible rather than silent.
const Glyph unknownGlyph = {'?', {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F}};

// A linear search over the eighteen entries, run once per character drawn.
const Glyph& glyphFor(char c) {
    for (const Glyph& g : font)
        if (g.c == c) return g;
    return unknownGlyph;
}

constexpr int glyphAdvance = 6;  // 5 pixels and a gap
constexpr uint8_t background = 24;
constexpr uint8_t labelGrey = 230;
constexpr int gap = 8;
// Eleven segments give rows of four, four and three.
constexpr int maxColumns = 4;
// Frames shrink by a whole factor so their width comes to at most this: 640 gives factor 2 and
// 320, 1000 gives factor 4 and 250.
constexpr int thumbnailTargetWidth = 320;

}  // namespace

void drawLabel(std::vector<uint8_t>* rgb, int width, int height, int x, int y, int scale,
               const char* text, uint8_t grey, int clipRight) {
    const int right = std::min(width, clipRight);
    for (int i = 0; text[i]; ++i) {
        const Glyph& g = glyphFor(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                // Column 0 tests bit 4 (0x10) and column 4 tests bit 0, so the leftmost pixel is
                // in bit 4.
                if (!(g.rows[row] & (0x10 >> col))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // Character i starts i * 6 font pixels right of x, each scaled: with scale
                        // 2, character 3, column 1, px = x + 38 + dx.
                        const int px = x + (i * glyphAdvance + col) * scale + dx;
                        const int py = y + row * scale + dy;
                        // The pixel-by-pixel clip lets a long label stop at the thumbnail's right
                        // edge instead of running into the next cell.
                        if (px < 0 || py < 0 || px >= right || py >= height) continue;
                        uint8_t* p = rgb->data() + (static_cast<std::size_t>(py) * width + px) * 3;
                        p[0] = p[1] = p[2] = grey;
                    }
            }
    }
}

// factor_ is the ceiling of width / 320, at least 1, and each side is divided by it rounding down,
// so a 1000x700 frame gives factor 4 and a 250x175 thumbnail, dropping up to factor_ - 1 pixels at
// the right and bottom.
ContactSheet::ContactSheet(int frameWidth, int frameHeight)
    : frameWidth_(frameWidth),
      factor_(std::max(1, (frameWidth + thumbnailTargetWidth - 1) / thumbnailTargetWidth)),
      thumbWidth_(std::max(1, frameWidth / factor_)), thumbHeight_(std::max(1, frameHeight / factor_)) {}

void ContactSheet::offer(int segment, float t, const uint8_t* rgb) {
    // Leaving a segment closes its first run, even if it comes back later (segment 9 does).
    if (lastSegment_ != 0 && lastSegment_ != segment) slots_[lastSegment_].closed = true;
    lastSegment_ = segment;
    if (segment < 1 || segment > segmentCount) return;
    Slot& slot = slots_[segment];
    if (slot.closed) return;
    // The first frame of a segment's run fixes entryTime, so t - entryTime counts seconds into
    // that run.
    if (!slot.started) {
        slot.started = true;
        slot.entryTime = t;
    }
    // Each frame within the delay overwrites the thumbnail, so the last one kept is the picture:
    // entering at 10.0 s at 60 fps, the frame at 11.0 s is kept and the next one closes the slot.
    if (t - slot.entryTime > pictureDelay) {
        slot.closed = true;
        return;
    }
    shrink(rgb, &slot.thumbnail);
    slot.pictureTime = t;
}

bool ContactSheet::wants(int segment, float t) const {
    if (segment < 1 || segment > segmentCount) return false;
    const Slot& slot = slots_[segment];
    // Leaving a segment has closed its slot already; a segment not yet started takes its first
    // frame.
    return !slot.closed && (!slot.started || t - slot.entryTime <= pictureDelay);
}

int ContactSheet::segmentsTaken() const {
    int n = 0;
    for (int s = 1; s <= segmentCount; ++s) n += slots_[s].started ? 1 : 0;
    return n;
}

float ContactSheet::pictureTime(int segment) const {
    if (segment < 1 || segment > segmentCount || !slots_[segment].started) return -1.0f;
    return slots_[segment].pictureTime;
}

const std::vector<uint8_t>& ContactSheet::thumbnail(int segment) const {
    // A static empty vector gives an out-of-range segment a reference that outlives the call.
    static const std::vector<uint8_t> none;
    if (segment < 1 || segment > segmentCount) return none;
    return slots_[segment].thumbnail;
}

// Each thumbnail pixel is the rounded mean of a factor_ x factor_ block of the frame, per channel:
// with factor 2, values 10, 11, 12 and 12 sum to 45, and (45 + 2) / 4 gives 11.
void ContactSheet::shrink(const uint8_t* rgb, std::vector<uint8_t>* out) const {
    out->resize(static_cast<std::size_t>(thumbWidth_) * thumbHeight_ * 3);
    const int area = factor_ * factor_;
    for (int ty = 0; ty < thumbHeight_; ++ty)
        for (int tx = 0; tx < thumbWidth_; ++tx)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor_; ++dy) {
                    const uint8_t* row = rgb + (static_cast<std::size_t>(ty * factor_ + dy) * frameWidth_ +
                                                static_cast<std::size_t>(tx * factor_)) * 3;
                    for (int dx = 0; dx < factor_; ++dx) sum += row[dx * 3 + c];
                }
                (*out)[(static_cast<std::size_t>(ty) * thumbWidth_ + tx) * 3 + c] =
                    static_cast<uint8_t>((sum + area / 2) / area);
            }
}

std::string ContactSheet::paletteTable() const {
    // Index 0 stays unused to match slots_; a segment never reached adds no pixels.
    HueFigures figures[segmentCount + 1];
    for (int s = 1; s <= segmentCount; ++s)
        figures[s].addPixels(slots_[s].thumbnail.data(), slots_[s].thumbnail.size() / 3);
    return formatPaletteTable(figures, segmentCount);
}

bool ContactSheet::write(const std::string& path, std::string* error) const {
    const int count = segmentsTaken();
    if (count == 0) {
        *error = "no frame was run for the contact sheet";
        return false;
    }
    // The grid is only as wide as needed: three segments give one row of three, eleven give four
    // columns and three rows.
    const int columns = std::min(count, maxColumns);
    const int rows = (count + columns - 1) / columns;
    // Labels double for thumbnails at least 260 wide, as from 640-wide frames with their 320-wide
    // thumbnails.
    const int scale = thumbWidth_ >= 260 ? 2 : 1;
    // Seven font rows at the scale, four pixels above them and two below.
    const int labelHeight = 7 * scale + 6;
    // For 640x480 frames: four 320-wide columns and five gaps make 1320 wide; three rows of 240 +
    // 20 and four gaps make 812 high.
    const int width = columns * thumbWidth_ + (columns + 1) * gap;
    const int height = rows * (thumbHeight_ + labelHeight) + (rows + 1) * gap;
    std::vector<uint8_t> sheet(static_cast<std::size_t>(width) * height * 3, background);

    int cell = 0;
    // Cells are filled in segment order and segments never reached are skipped, so the grid closes
    // up instead of leaving a blank cell.
    for (int s = 1; s <= segmentCount; ++s) {
        const Slot& slot = slots_[s];
        if (!slot.started) continue;
        const int x = gap + (cell % columns) * (thumbWidth_ + gap);
        const int y = gap + (cell / columns) * (thumbHeight_ + labelHeight + gap);
        // Copied row by row, since a sheet row is wider than a thumbnail row.
        for (int row = 0; row < thumbHeight_; ++row)
            std::copy_n(slot.thumbnail.data() + static_cast<std::size_t>(row) * thumbWidth_ * 3,
                        thumbWidth_ * 3,
                        sheet.data() + (static_cast<std::size_t>(y + row) * width + x) * 3);
        char label[48];
        std::snprintf(label, sizeof label, "SEGMENT %d   %.2f S", s, static_cast<double>(slot.pictureTime));
        drawLabel(&sheet, width, height, x, y + thumbHeight_ + 4, scale, label, labelGrey,
                  x + thumbWidth_);
        ++cell;
    }
    return writePng(path, sheet.data(), width, height, 6, error);
}
