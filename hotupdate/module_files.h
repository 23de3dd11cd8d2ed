#pragma once
// File operations of the module store: whole-file reads, and writes that go
// to a temporary file renamed over the target, so that a file is either the
// old one or the complete new one. Main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hotupdate/dll_version.h"

namespace TOLVANE::HotUpdate::ModuleFiles {

// A file of the internal storage folder.
std::filesystem::path InternalFile(std::string_view name);

// The whole file, or none when it is missing or unreadable.
std::optional<Bytes> ReadBytes(const std::filesystem::path& file);
// The whole file as text; empty when it is missing.
std::string ReadText(const std::filesystem::path& file);
// Writes data whole; false (and logged) when it could not be written.
bool WriteAtomic(const std::filesystem::path& file, std::string_view data);
bool WriteAtomic(const std::filesystem::path& file, const Bytes& data);
void Delete(const std::filesystem::path& file);
bool Exists(const std::filesystem::path& file);

// A version-and-digest record "25|<digest>": its two pieces when it splits at
// "|" (empty pieces dropped) into exactly two and the first is an integer.
struct Record {
    int version = 0;
    std::string digest;
};
std::optional<Record> ParseRecord(std::string_view text);

}  // namespace TOLVANE::HotUpdate::ModuleFiles
