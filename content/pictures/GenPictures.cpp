// Paints the show's pictures and writes them: the twelve JPEG layers into <data>, the start-up
// dialog's bitmap and the program icon into <res>, their texts set in the typeface <font>.
#include "content/pictures/Pictures.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// JPEG quality for all twelve layers; the BMP, PNG and ICO writers take none.
const int kQuality = 92;

// Prints the usage text to out and returns the exit code: 0 when help was asked for on stdout, 2
// for wrong arguments on stderr.
int usage(FILE* out) {
    std::fprintf(out,
                 "usage: vesperine_gen_pictures DATA_DIR RES_DIR FONT_FILE\n"
                 "Paints the demo's pictures from fixed seeds (the same bytes on every run):\n"
                 "  DATA_DIR/vesperine.jpg ... icki4.jpg   the twelve picture layers\n"
                 "  RES_DIR/dialog.bmp                      the start-up dialog's 256x256 picture\n"
                 "  RES_DIR/dialog.png                      the same picture for the web page\n"
                 "  RES_DIR/vesperine.ico, RES_DIR/icon.bmp the program icon\n"
                 "  RES_DIR/vesperine.png                   the icon for the desktop entry\n"
                 "The texts are set in FONT_FILE, the show's typeface (from Debian's package\n"
                 "%s). The folders must exist.\n",
                 VESPERINE_TYPEFACE_PACKAGE);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument; "-h" with other arguments fails the count
    // check and exits 2.
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return usage(stdout);
    if (argc != 4) return usage(stderr);
    // The slash lets file names be appended directly.
    std::string data = std::string(argv[1]) + "/";
    std::string res = std::string(argv[2]) + "/";
    std::string error;
    // The typeface opens before any painting, so a bad font file exits 1 having written nothing.
    const std::unique_ptr<Typeface> face = Typeface::open(argv[3], &error);
    if (!face) {
        std::fprintf(stderr, "vesperine_gen_pictures: %s: the show's typeface comes with Debian's package %s\n",
                     error.c_str(), VESPERINE_TYPEFACE_PACKAGE);
        return 1;
    }

    // Each entry pairs an output file's base name with its painter; the lambdas capture face by
    // reference, which stays valid until main returns.
    struct Layer {
        const char* name;
        std::function<Image()> paint;
    };
    const Layer layers[] = {
        {"vesperine", [&] { return paintTitle(512, *face); }},
        {"vesperine2", paintBackdrop},
        {"crap", paintCells},
        {"pave", paintPaving},
        {"eye", paintEye},
        {"q", paintQ},
        {"qmask", paintQMask},
        {"k2", [&] { return paintBand(*face); }},
        {"k2mask", [&] { return paintBandMask(*face); }},
        {"naot2", paintSigil},
        {"whitey", paintFlash},
        {"icki4", paintIce},
    };
    bool ok = true;
    // The write comes before `&& ok`, so one failure never skips the later files: every file is
    // attempted and ok ends false if any failed.
    for (const Layer& layer : layers) ok = writeJPEG(layer.paint(), data + layer.name + ".jpg", kQuality) && ok;
    // Painted once, then written as both BMP and PNG.
    const Image dialog = paintDialog(*face);
    ok = writeBMP(dialog, res + "dialog.bmp") && ok;
    ok = writePNG(dialog, res + "dialog.png") && ok;  // a third of the bytes, for the web page
    // One icon file holding three sizes, largest first.
    ok = writeICO({paintIcon(48), paintIcon(32), paintIcon(16)}, res + "vesperine.ico") && ok;
    ok = writeBMP(paintIcon(32), res + "icon.bmp") && ok;
    ok = writePNG(paintIcon(48), res + "vesperine.png") && ok;
    // Exits 1 if any write failed.
    return ok ? 0 : 1;
}
