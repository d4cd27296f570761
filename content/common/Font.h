// The show's typeface: the texts on the pictures set with FreeType from a font file,
// antialiased, kerned and placed by the font's own metrics. The same file and FreeType give the
// same pixels on every run.
#pragma once

#include "content/common/Image.h"

#include <memory>
#include <string>

struct TextStyle {
    float height = 32;     // cap height in pixels (the height of the face's H)
    float widthScale = 1;  // horizontal stretch of the glyphs (below 1 narrows them)
};

// A rectangle in pixels: x from left to right, y from top to bottom (down the picture).
struct TextBox {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class Typeface {
public:
    // Opens the font file. On failure returns null and says why in *error; never falls back
    // to another face.
    static std::unique_ptr<Typeface> open(const std::string& path, std::string* error);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    // How far the pen moves over `text`: the advances and kerning of its glyphs.
    float advance(const std::string& text, const TextStyle& style) const;
    // Adds `colour` times the glyphs' coverage to `image`. The pen starts at x, the tops of the
    // capitals lie on row y and the baseline `style.height` below it. Wraps around the
    // picture's edges, as the pictures tile.
    void draw(Image& image, const std::string& text, float x, float y, const TextStyle& style, Colour colour) const;
    // The same, the pen's travel centred on cx.
    void drawCentred(Image& image, const std::string& text, float cx, float y, const TextStyle& style,
                     Colour colour) const;

private:
    struct Impl;
    explicit Typeface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
