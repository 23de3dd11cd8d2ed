#pragma once
// File operations of the module store: whole-file reads with a sized read,
// and writes that go to a temporary file renamed over the target, so that a
// file is either the old one or the complete new one. A stored entry that
// cannot be read (missing, a directory, no permission, too large) reads as
// none, never as an error, so that the start-up chain treats it like a bad
// record. Main thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hotupdate/dll_version.h"

namespace TOLVANE::HotUpdate::ModuleFiles {

// A file of the internal storage folder.
std::filesystem::path InternalFile(std::string_view name);

// The largest version-and-digest record read: "25|" and 128 hexadecimal
// digits need far less, so anything longer is not a record.
inline constexpr std::uintmax_t kMaxRecordBytes = 4096;

// The whole regular file, or none when it is missing, not a regular file,
// unreadable or larger than maxBytes.
std::optional<Bytes> ReadBytes(const std::filesystem::path& file, std::uintmax_t maxBytes);
// The same under the stored-file size setting: module files, backups and
// the downloaded configuration.
std::optional<Bytes> ReadStored(const std::filesystem::path& file);
// A record's text, or none when it cannot be read as above.
std::optional<std::string> ReadRecord(const std::filesystem::path& file);
// Writes data whole, replacing a file or a directory in the way; false (and
// logged) when it could not be written.
bool WriteAtomic(const std::filesystem::path& file, std::string_view data);
bool WriteAtomic(const std::filesystem::path& file, const Bytes& data);
// Removes whatever is at the path, a directory with its content included;
// what cannot be removed stays (and is logged).
void Delete(const std::filesystem::path& file);
// Something (a file, a directory, a link) is at the path.
bool Present(const std::filesystem::path& file);
bool IsDirectory(const std::filesystem::path& file);

// A version-and-digest record "25|<digest>": its two pieces when it splits at
// "|" (empty pieces dropped) into exactly two and the first is an integer.
struct Record {
    int version = 0;
    std::string digest;
};
std::optional<Record> ParseRecord(std::string_view text);

}  // namespace TOLVANE::HotUpdate::ModuleFiles
