// A small 5 x 7 pixel font, drawn smooth and scaled, for the texts on the pictures.
#pragma once

#include "content/common/Image.h"

#include <string>

struct TextStyle {
    float height = 32;      // cap height in pixels (the glyph's seven rows)
    float widthScale = 1;   // horizontal stretch of the glyphs (below 1 narrows them)
    float weight = 0.4f;    // edge threshold: lower gives bolder strokes
    float spacing = 1;      // columns between glyphs
};

// Width in pixels of `text` drawn with `style`.
float textWidth(const std::string& text, const TextStyle& style);
// Adds `colour` times the glyph coverage to `image`, the top-left of the first glyph at (x, y).
// Characters the font lacks are drawn as blanks. Wraps around the picture's edges.
void drawText(Image& image, const std::string& text, float x, float y, const TextStyle& style, Colour colour);
// The same, centred horizontally on cx.
void drawTextCentred(Image& image, const std::string& text, float cx, float y, const TextStyle& style, Colour colour);
