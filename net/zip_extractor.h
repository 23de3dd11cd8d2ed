#pragma once
// ZipExtractor: extracts a zip archive into a folder for the download
// machine's unzip step. Every entry is checked before anything is written: an
// entry whose name is absolute, holds a ".." part or a drive prefix, or that
// is a symbolic link is refused, so nothing can land outside the folder. A
// damaged archive (bad directory, failed CRC, short data) is reported the same
// way, as an exception with a readable message. An archive with more entries
// or a larger total expansion than the limits allow is refused before
// anything is written, and no entry is written past the size it declares.
// After a failure, what was already extracted stays for the caller to remove.
//
// Threading: no state of its own; one call per archive on any thread.

#include <cstdint>
#include <filesystem>

namespace QXGameFramework::Download {

class ZipExtractor {
  public:
    struct Limits {
        std::uint64_t maxBytes = 0;    // sum of the entries' sizes
        std::uint64_t maxEntries = 0;  // number of entries
    };

    // Extracts `archive` into `folder` (created when missing). Throws
    // std::runtime_error naming the archive and the reason on any failure.
    static void Extract(const std::filesystem::path& archive, const std::filesystem::path& folder,
                        const Limits& limits);
};

}  // namespace QXGameFramework::Download
