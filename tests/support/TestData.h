// Small helpers for tests that need files: a temporary folder that removes
// itself, and the path of the shipped Data folder.
#pragma once

#include <string>

class TempDir {
  public:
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
