// NoPngFile: gfx/PngFile.h in the page, which has no libpng yet: every write
// fails with a reason the F12 key reports, and the game plays on.
#include "gfx/PngFile.h"

static const char* const kNoPng = "the page cannot write PNG pictures yet";

bool EncodePng(const PngPixels&, std::string& bytes, std::string& reason) {
    bytes.clear();
    reason = kNoPng;
    return false;
}

bool WritePngFile(const std::string& path, const PngPixels&, PngTarget, std::string& reason,
                  bool* nameTaken) {
    if (nameTaken != nullptr)
        *nameTaken = false;
    reason = path + ": " + kNoPng;
    return false;
}
