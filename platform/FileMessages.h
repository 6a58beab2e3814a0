// FileMessages: what the three files of platform/Files.h share (platform/Files.cpp, reading
// regular files and the words of messages; platform/HeldFolders.cpp, folders held open and the
// walk to a save's file; platform/FileWrites.cpp, writing through a temporary file): how a file
// and a refusal are named in messages. Only these three files include this header.
#pragma once

#include "platform/Files.h"

#include <string>
#include <sys/stat.h>

namespace FileMessages {

// A file and what went wrong with it, the path fit to print.
inline std::string Named(const std::string& path, const std::string& reason) {
    return EscapeForMessage(path) + ": " + reason;
}

inline std::string NotRegular(mode_t mode) {
    return "not a regular file (" + FileKindName(mode) + ")";
}

} // namespace FileMessages
