// JpegFile: the opening both JPEG decoders (desktop/JpegDecoder, libjpeg;
// web/StbJpeg, stb_image) share in their DecodeJpegFile. Owns nothing.
#pragma once

#include <string>

struct DecodedPicture;

// Empties picture and opens path for reading, only as a regular file: a FIFO
// or a device named like a picture is refused at once. Returns the file
// descriptor, which the caller closes, or -1 with error saying why.
int OpenJpegFile(const std::string& path, DecodedPicture& picture, std::string& error);
