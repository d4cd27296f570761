// Setting text with FreeType. Positions come from the face's design units in floating point
// (advances, kerning, the H's height), so a line measures the same at any size; each glyph is
// rendered at its pen's fraction of a pixel. Hinting is light (vertical only): it keeps the
// horizontals crisp on a whole-pixel baseline without moving anything sideways.
#include "content/common/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <cmath>

// Owns the FreeType library and the single face opened from it; the destructor releases the face
// before its library.
struct Typeface::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float capUnits = 0;  // height of the H in design units

    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // Pixels per design unit, down and across.
    float scaleY(const TextStyle& style) const { return style.height / capUnits; }
    // With capUnits 1400 and a height of 32, scaleY is about 0.0229 pixels per unit; widthScale
    // stretches only the horizontal.
    float scaleX(const TextStyle& style) const { return scaleY(style) * style.widthScale; }

    // Advance of `glyph` plus its kerning towards `next` (0 for none), in design units.
    float step(FT_UInt glyph, FT_UInt next) const {
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units, unaffected by the size that draw sets
        // on the face.
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        FT_Vector kern = {0, 0};
        if (next && FT_HAS_KERNING(face)) FT_Get_Kerning(face, glyph, next, FT_KERNING_UNSCALED, &kern);
        return float(advance + kern.x);
    }
};

Typeface::Typeface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Typeface::~Typeface() = default;

// Every failure writes a reason into *error, so error must not be null; the partly built Impl is
// released on return.
std::unique_ptr<Typeface> Typeface::open(const std::string& path, std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library)) {
        *error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face)) {
        *error = "cannot open the font file " + path;
        return nullptr;
    }
    FT_UInt h = FT_Get_Char_Index(impl->face, 'H');
    // The H is loaded unscaled to measure the cap height; a face without an H, a non-scalable face
    // or a non-outline glyph is refused.
    if (!FT_IS_SCALABLE(impl->face) || !h || FT_Load_Glyph(impl->face, h, FT_LOAD_NO_SCALE) ||
        impl->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        *error = path + " is not an outline font with a capital H";
        return nullptr;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&impl->face->glyph->outline, &box);
    impl->capUnits = float(box.yMax);
    if (impl->capUnits <= 0) {
        *error = path + " has a capital H of no height";
        return nullptr;
    }
    return std::unique_ptr<Typeface>(new Typeface(std::move(impl)));
}

float Typeface::advance(const std::string& text, const TextStyle& style) const {
    float units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte goes through unsigned char, so bytes above 127 look up codes 128 to 255 rather
        // than negative values.
        FT_UInt glyph = FT_Get_Char_Index(impl_->face, FT_ULong(static_cast<unsigned char>(text[i])));
        FT_UInt next = i + 1 < text.size() ? FT_Get_Char_Index(impl_->face, static_cast<unsigned char>(text[i + 1])) : 0;
        units += impl_->step(glyph, next);
    }
    // Units are summed first and scaled once: advances of 600 and 650 with a kerning of -50 give
    // 1200 units, about 27.4 px at 0.0229 per unit.
    return units * impl_->scaleX(style);
}

void Typeface::draw(Image& image, const std::string& text, float x, float y, const TextStyle& style,
                    Colour colour) const {
    FT_Face face = impl_->face;
    const float sx = impl_->scaleX(style), sy = impl_->scaleY(style);
    const float em = float(face->units_per_EM);
    // At 72 dpi a point is a pixel, so the em becomes em × sx pixels across and em × sy down,
    // given in 26.6 fixed point (× 64).
    FT_Set_Char_Size(face, FT_F26Dot6(std::lround(em * sx * 64)), FT_F26Dot6(std::lround(em * sy * 64)), 72, 72);
    const int baseline = int(std::lround(y + style.height));
    float pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
        FT_UInt next = i + 1 < text.size() ? FT_Get_Char_Index(face, static_cast<unsigned char>(text[i + 1])) : 0;
        const float whole = std::floor(pen);
        // The pen's whole pixel goes into the bitmap position and only its fraction into the
        // transform: a pen at 10.3 gives whole 10 and a shift of lround(0.3 × 64) = 19.
        FT_Vector shift = {FT_Pos(std::lround((pen - whole) * 64)), 0};
        FT_Set_Transform(face, nullptr, &shift);
        // A glyph that fails to load or render draws nothing, but the pen still moves past it.
        if (!FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT) && !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const int left = int(whole) + slot->bitmap_left, top = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const unsigned char ink = bitmap.buffer[int(row) * bitmap.pitch + int(col)];
                    // Coverage 0..255 scales the colour by 0..1; Image::add wraps positions, so
                    // ink beyond an edge lands on the opposite side.
                    if (ink) image.add(left + int(col), top + int(row), colour * (float(ink) / 255.0f));
                }
        }
        // The pen moves by the unhinted design step, so the drawn spacing matches advance().
        pen += impl_->step(glyph, next) * sx;
    }
    FT_Set_Transform(face, nullptr, nullptr);
}

void Typeface::drawCentred(Image& image, const std::string& text, float cx, float y, const TextStyle& style,
                           Colour colour) const {
    draw(image, text, cx - advance(text, style) / 2, y, style, colour);
}
