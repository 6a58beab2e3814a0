// StbPngFile: gfx/PngFile for the browser build, on web/StbPng instead of
// libpng; written through platform/Files as on the desktop.
#include "gfx/PngFile.h"

#include "platform/Files.h"
#include "web/StbPng.h"

bool EncodePng(const PngPixels& pixels, std::string& bytes, std::string& reason) {
    return stbpng::EncodePng(pixels, bytes, reason);
}

bool WritePngFile(const std::string& path, const PngPixels& pixels, PngTarget target,
                  std::string& reason, bool* nameTaken) {
    if (nameTaken != nullptr)
        *nameTaken = false;
    std::string bytes;
    if (!EncodePng(pixels, bytes, reason)) {
        reason = EscapeForMessage(path) + ": " + reason;
        return false;
    }
    reason = target == PngTarget::Replace ? WriteFileReplacing(path, bytes)
                                          : WriteNewFile(path, bytes, nameTaken);
    return reason.empty();
}
