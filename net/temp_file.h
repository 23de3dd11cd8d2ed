#pragma once
// TempFile: the open temporary file of a download ("<savePath>.temp") and the
// file operations the transfers need on it: open for appending or from the
// start, write whole blocks, flush and close, its length, creation with its
// folder, and shortening. Failures throw
// std::runtime_error with the path and the system's reason.
//
// Threading: one object per transfer, used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <span>

namespace QXGameFramework::Download {

class TempFile {
  public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Opens for writing at the end; creates the file when missing.
    void OpenAppend(const std::filesystem::path& path);
    // Opens for writing from the start, dropping any content.
    void OpenTruncate(const std::filesystem::path& path);
    // Opens a new empty file, as if whatever was at `path` had been deleted
    // first: a file there is emptied, a link or an empty folder in its place
    // is removed (never followed), a missing folder is created.
    void OpenFresh(const std::filesystem::path& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes all bytes at the end.
    void Write(std::span<const char> bytes);
    // Flushes to the file system and closes; a no-op when closed.
    void Close();
    // Closes without reporting errors (failure paths).
    void CloseQuietly() noexcept;

    // The file's length, or -1 when it does not exist.
    static std::int64_t SizeOf(const std::filesystem::path& path);
    // Creates the folder when missing and the file empty.
    static void CreateEmpty(const std::filesystem::path& path);
    // Shortens (or lengthens with zeros) the file to `size` bytes.
    static void Resize(const std::filesystem::path& path, std::int64_t size);
    // Deletes the file if it exists; never throws.
    static void RemoveQuietly(const std::filesystem::path& path) noexcept;

  private:
    void Open(const std::filesystem::path& path, int flags);

    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace QXGameFramework::Download
