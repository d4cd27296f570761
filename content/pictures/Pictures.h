// The show's pictures: the twelve JPEG layers, the start-up dialog's bitmap and the icon.
// Each function paints one picture from fixed seeds; the generator writes them to disk.
#pragma once

#include "content/common/Font.h"
#include "content/common/Image.h"

// A line of text as a picture sets it: the middle of its pen's travel and the top of its capitals.
struct Lettering {
    const char* text;
    float centreX, top;
    TextStyle style;
};

// The title's words on the title picture of `size` pixels square.
Lettering titleLettering(int size);

Image paintTitle(int size, const Typeface& face);  // vesperine: the title art with "Tarnquil : Vesperine"
Image paintBackdrop();                             // vesperine2: the dark evening sky under every frame
Image paintCells();                                // crap: living cells, bright membranes
Image paintPaving();                               // pave: panels with glowing seams
Image paintEye();                                  // eye: the show's atmosphere, haze with sparse threads
Image paintQ();                                    // q: the ringed emblem
Image paintQMask();                                // qmask: white, the emblem's shape black
Image paintBand(const Typeface& face);             // k2: the band of credits and greetings
Image paintBandMask(const Typeface& face);         // k2mask: white, the band's title in black letters
Image paintSigil();                                // naot2: the strong graphic of the late segments
Image paintFlash();                                // whitey: the white flash
Image paintIce();                                  // icki4: ice crystals
Image paintDialog(const Typeface& face);           // the dialog's 256 x 256 picture
Image paintIcon(int size);                         // the program icon
