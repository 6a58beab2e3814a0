// Files of the source tree (README, man pages) read whole, for the tests that
// hold what the player reads against what the program does.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The text of a file given relative to the source root; empty when unreadable.
inline std::string SourceFile(const std::string& name) {
    std::ifstream file(std::string(TOLVARA_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
