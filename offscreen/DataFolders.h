// DataFolders: files for the tests, the tools and the benchmark: a temporary
// folder that removes itself, the shipped Data folder, and level text.
#pragma once

#include <string>

class TempDir {
  public:
    // A new empty folder under the system's temporary folder.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Writes bytes to a file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

  private:
    std::string path_;
};

// The Data folder of the source tree (levels and pictures as shipped).
std::string ShippedDataDir();

// The text of a level file with letter in every one of its cells, CR LF lines.
std::string UniformLevel(char letter);
