// DataFolders: temporary folders, the shipped Data folder and level text.
#include "offscreen/DataFolders.h"

#include "world/Levels.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Provides scratch folders that last as long as their TempDir object, the path of the Data folder,
// and level text filled with one letter.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvara-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Passing an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::string path = path_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, as the stream stays failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ShippedDataDir() {
    return std::string(TOLVARA_SOURCE_DIR) + "/Data";
}

std::string UniformLevel(char letter) {
    std::string text;
    for (int row = 0; row < kLevelRows; ++row)
        text += std::string(kLevelColumns, letter) + "\r\n";
    return text;
}
