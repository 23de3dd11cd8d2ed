#pragma once
// ZipExtractor: extracts a zip archive into a folder for the download
// machine's unzip step. Every entry is checked before anything is written: an
// entry whose name is absolute, holds a ".." part or a drive prefix, or that
// is a symbolic link is refused, so nothing can land outside the folder. A
// damaged archive (bad directory, failed CRC, short data) is reported the same
// way, as an exception with a readable message.
//
// Threading: no state of its own; one call per archive on any thread.

#include <filesystem>

namespace QXGameFramework::Download {

class ZipExtractor {
  public:
    // Extracts `archive` into `folder` (created when missing). Throws
    // std::runtime_error naming the archive and the reason on any failure.
    static void Extract(const std::filesystem::path& archive, const std::filesystem::path& folder);
};

}  // namespace QXGameFramework::Download
