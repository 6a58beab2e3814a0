// Files: reading and replacing the player's files without ever leaving half
// of one behind.
//
// Plain POSIX calls; owns nothing between calls. A file is replaced by
// writing a temporary file beside it, flushing that to the disk and renaming
// it over the old one, so that at every moment the path holds either the old
// bytes or the new ones.
#pragma once

#include <cstddef>
#include <string>

// Replaces the file at path with bytes: writes path + ".tmp" (created anew,
// never through a link), flushes it to the disk, gives it the old file's
// permissions and renames it over path; then flushes the folder. A ".tmp"
// file left by an interrupted save is replaced; anything else of that name is
// in the way. Returns why it could not, naming the file, or an empty text;
// on failure the old file is as it was and no temporary file is left.
std::string WriteFileReplacing(const std::string& path, const std::string& bytes);

// Reads a regular file of at most limit bytes into contents. A longer file
// gives its first limit bytes and sets *cutShort (when given). Returns why it
// could not be read, naming the file, or an empty text.
std::string ReadRegularFile(const std::string& path, std::size_t limit, std::string& contents,
                            bool* cutShort = nullptr);
