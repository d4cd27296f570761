// The contact sheet: one picture from every segment of the show, scaled down, laid out on a
// grid in segment order, each labelled with its segment and second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ContactSheet {
public:
    static constexpr int segmentCount = 11;
    // Seconds into a segment's first run at which its picture is taken (or the last frame of
    // that run when it is shorter): past the cut itself, early enough for the short segments.
    static constexpr float pictureDelay = 1.0f;

    ContactSheet(int frameWidth, int frameHeight);

    // Shows the sheet one frame of the show (RGB, top row first) after its idle pass, with the
    // segment it was drawn in and its demoTime. Frames must come in order.
    void offer(int segment, float t, const uint8_t* rgb);
    // Whether offer(segment, t, ...) would keep that frame as the segment's picture (for now),
    // so whether the frame needs drawing at all. Changes nothing.
    bool wants(int segment, float t) const;

    int thumbnailWidth() const { return thumbWidth_; }
    int thumbnailHeight() const { return thumbHeight_; }
    int segmentsTaken() const;
    // The seconds the picture of `segment` (1 to 11) was taken at, negative when none was.
    float pictureTime(int segment) const;
    // The thumbnail of `segment` (RGB, thumbnailWidth x thumbnailHeight), empty when none.
    const std::vector<uint8_t>& thumbnail(int segment) const;

    // The hue figures of every segment's thumbnail and of all of them together, as a table
    // (Palette.h); segments without a picture show dashes.
    std::string paletteTable() const;

    // Lays out and writes the sheet as PNG. False with a reason when no segment was seen or
    // the file cannot be written.
    bool write(const std::string& path, std::string* error) const;

private:
    struct Slot {
        bool started = false, closed = false;
        float entryTime = 0.0f, pictureTime = -1.0f;
        std::vector<uint8_t> thumbnail;  // RGB, thumbWidth_ x thumbHeight_
    };

    void shrink(const uint8_t* rgb, std::vector<uint8_t>* out) const;

    int frameWidth_, factor_, thumbWidth_, thumbHeight_;
    int lastSegment_ = 0;
    Slot slots_[segmentCount + 1];  // by segment number; slot 0 unused
};

// Draws `text` (digits, space, '.', and the capitals of "SEGMENT") into an RGB image at
// (x, y) from the top left, each font pixel `scale` x `scale`; clipped to the image and to
// the columns left of `clipRight`.
void drawLabel(std::vector<uint8_t>* rgb, int width, int height, int x, int y, int scale,
               const char* text, uint8_t grey, int clipRight);
