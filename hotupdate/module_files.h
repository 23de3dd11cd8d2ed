#pragma once
// File operations of the module store: whole-file reads with a sized read,
// a copy that hashes as it reads, and writes that go to a temporary file
// renamed over the target, so that a file is either the old one or the
// complete new one, and a write that fails (a full disk) leaves nothing
// behind. A stored entry that
// cannot be read (missing, a directory, no permission, too large) reads as
// none, never as an error, so that the start-up chain treats it like a bad
// record. Main thread.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hotupdate/dll_version.h"

struct evp_md_ctx_st;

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
// A stored file with the SHA-512 digest of its bytes (128 lowercase
// hexadecimal characters), or none as for ReadStored. A large file is hashed
// while it is being read: a helper thread reads it block by block and the
// calling thread hashes each block as soon as it is in.
struct DigestedBytes {
    Bytes bytes;
    std::string sha;
};
std::optional<DigestedBytes> ReadStoredDigested(const std::filesystem::path& file);
// A write that lands whole or not at all. The data goes to a temporary file
// beside the target ("<file>.writing", made at the first Append; whatever a
// damaged store left in the way is cleared then), and Commit renames it over
// the target, which is untouched until then. A write that is not committed
// - its data could not be written whole, or its owner gave up - removes its
// temporary when it ends. Staging several writes before committing any lets
// them fail together: no room for the last leaves every target as it was.
class PendingWrite {
  public:
    explicit PendingWrite(std::filesystem::path file);
    ~PendingWrite();
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;

    // Adds data to the temporary; false (logged once, with the reason) as
    // soon as anything could not be written.
    bool Append(const std::uint8_t* data, size_t size);
    bool Append(std::string_view data);
    bool Append(const Bytes& data) { return Append(data.data(), data.size()); }
    // Ends the data (the temporary is closed, an empty one made when nothing
    // was added); false (logged) when it was not written whole.
    bool Close();
    // Closes, then renames the temporary over the file; false (logged, the
    // temporary removed) when the data or the rename failed.
    bool Commit();
    // The file the write replaces.
    const std::filesystem::path& Target() const { return file_; }

  private:
    bool Fail(int error);
    std::filesystem::path file_, temp_;
    std::FILE* out_ = nullptr;
    bool opened_ = false, failed_ = false, closed_ = false, committed_ = false;
};

// Adds `record` to `recordFile` and stores it with `file`, a module written
// whole: both are written whole before either replaces the pair stored, the
// file first, so that a full disk leaves that pair as it was and a record
// never names a file that was not written whole. Should the record not
// replace its own once the file has, both go: no file stays beside a record
// that does not name it. True when both were stored.
bool StoreWithRecord(PendingWrite& file, const std::filesystem::path& recordFile,
                     std::string_view record);

// Copies a stored file into `to` block by block through a buffer of
// kCopyBlock bytes, taking its SHA-512 digest on the way, so that memory
// stays bounded whatever the file's size; `to` is not committed. The digest,
// or none when the file cannot be read as for ReadStored (or not to its end).
inline constexpr size_t kCopyBlock = size_t{256} << 10;
std::optional<std::string> CopyDigested(const std::filesystem::path& from, PendingWrite& to);
// A record's text, or none when it cannot be read as above.
std::optional<std::string> ReadRecord(const std::filesystem::path& file);
// Writes data whole (a PendingWrite committed at once), replacing a file or
// a directory in the way; false (and logged) when it could not be written,
// the file then being as it was.
bool WriteAtomic(const std::filesystem::path& file, std::string_view data);
bool WriteAtomic(const std::filesystem::path& file, const Bytes& data);
// Removes whatever is at the path, a directory with its content included;
// what cannot be removed stays (and is logged).
void Delete(const std::filesystem::path& file);
// Something (a file, a directory, a link) is at the path.
bool Present(const std::filesystem::path& file);
bool IsDirectory(const std::filesystem::path& file);

// SHA-512 over bytes given in pieces; Hex() ends it.
class Sha512 {
  public:
    Sha512();
    ~Sha512();
    Sha512(const Sha512&) = delete;
    Sha512& operator=(const Sha512&) = delete;
    void Update(const std::uint8_t* data, size_t size);
    // The digest as 128 lowercase hexadecimal characters.
    std::string Hex();

  private:
    ::evp_md_ctx_st* ctx_;  // OpenSSL's digest context
};

// Scrambles or unscrambles in place: byte i XOR key[i mod key size]. The same
// operation both ways; an empty key changes nothing.
void XorWithKey(std::uint8_t* data, size_t size, std::string_view key);

// A version-and-digest record "25|<digest>": its two pieces when it splits at
// "|" (empty pieces dropped) into exactly two and the first is an integer.
struct Record {
    int version = 0;
    std::string digest;
};
std::optional<Record> ParseRecord(std::string_view text);

}  // namespace TOLVANE::HotUpdate::ModuleFiles
