// JpegFile: the opening both JPEG decoders share.
#include "gfx/JpegFile.h"

#include "gfx/Textures.h"
#include "platform/Files.h"

int OpenJpegFile(const std::string& path, DecodedPicture& picture, std::string& error) {
    picture = DecodedPicture{};
    return OpenRegularFileWithReason(path, error);
}
