#pragma once
// A fresh temporary folder, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace qxtest {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Whole file as bytes / text, and writing them (folders made as needed).
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view data);

}  // namespace qxtest
