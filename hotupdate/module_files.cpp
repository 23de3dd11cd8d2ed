#include "hotupdate/module_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/engine/log.h"

namespace TOLVANE::HotUpdate::ModuleFiles {
namespace {

// Closes a file descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// An open regular file and its size.
struct OpenFile {
    Fd in;
    size_t size = 0;
};

// None when the file is missing, not a regular file, unreadable or larger
// than maxBytes. Opened non-blocking, so that a pipe in place of a file
// cannot hold the start.
std::unique_ptr<OpenFile> OpenRegular(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    auto f = std::make_unique<OpenFile>();
    f->in.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f->in.fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(f->in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxBytes) {
        platform::Log::Error("HotUpdate: " + file.string() + " is larger than " +
                             std::to_string(maxBytes) + " bytes; not read");
        return nullptr;
    }
    f->size = static_cast<size_t>(size);
    return f;
}

// Room for size bytes. Buffers of 64 MiB and more are asked to be backed by
// huge pages, which makes filling them several times cheaper than with 4 KiB
// page faults. Smaller ones fill as fast without (the reads hide the faults),
// while asking for huge pages can stall their faults on the kernel compacting
// fragmented memory (seen adding half again to a 20 MiB read).
Bytes Allocate(size_t size) {
    Bytes data;
    data.reserve(size);
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (size >= 32 * kHuge) {
        auto begin = reinterpret_cast<uintptr_t>(data.data());
        auto first = (begin + kHuge - 1) & ~(kHuge - 1);
        auto last = (begin + size) & ~(kHuge - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    data.resize(size);
    return data;
}

// One read(2), repeated on EINTR; -1 on an error.
ssize_t ReadSome(int fd, std::uint8_t* into, size_t size) {
    while (true) {
        ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Files from this size on are hashed while a helper thread reads them.
constexpr size_t kPipelinedBytes = size_t{8} << 20;
constexpr size_t kReadBlock = size_t{1} << 20;

// Reads the open file into its buffer on a helper thread while this thread
// hashes each block as soon as it is in. The reader publishes how far the
// buffer is filled; the top bit says it has stopped (at the end, or on an
// error it records first).
std::optional<DigestedBytes> ReadWhileHashing(OpenFile& f) {
    DigestedBytes out{Allocate(f.size), {}};
    constexpr std::uint64_t kStopped = std::uint64_t{1} << 63;
    std::atomic<std::uint64_t> filled{0};
    bool failed = false;
    std::thread reader([&] {
        size_t got = 0;
        while (got < out.bytes.size()) {
            ssize_t n = ReadSome(f.in.fd, out.bytes.data() + got,
                                 std::min(kReadBlock, out.bytes.size() - got));
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            filled.store(got, std::memory_order_release);
            filled.notify_one();
        }
        filled.store(got | kStopped, std::memory_order_release);
        filled.notify_one();
    });
    Sha512 hash;
    size_t hashed = 0;
    while (true) {
        auto state = filled.load(std::memory_order_acquire);
        auto available = static_cast<size_t>(state & ~kStopped);
        if (available > hashed) {
            hash.Update(out.bytes.data() + hashed, available - hashed);
            hashed = available;
        } else if (state & kStopped) {
            break;
        } else {
            filled.wait(state, std::memory_order_acquire);
        }
    }
    reader.join();
    if (failed) return std::nullopt;
    out.bytes.resize(hashed);  // a file that shrank meanwhile gives what is there
    out.sha = hash.Hex();
    return out;
}

// The open file's bytes: one allocation of the announced size, filled by as
// few reads as the kernel allows; a file that shrank meanwhile gives what is
// there.
std::optional<Bytes> ReadAll(OpenFile& f) {
    Bytes data = Allocate(f.size);
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ReadSome(f.in.fd, data.data() + got, data.size() - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

}  // namespace

std::filesystem::path InternalFile(std::string_view name) {
    return std::filesystem::path(HotUpdateManager::GetInternalPath() + "/" + std::string(name));
}

std::optional<Bytes> ReadBytes(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    auto f = OpenRegular(file, maxBytes);
    if (!f) return std::nullopt;
    return ReadAll(*f);
}

std::optional<DigestedBytes> ReadStoredDigested(const std::filesystem::path& file) {
    auto f = OpenRegular(file, HotUpdateInfo::maxStoredFileBytes);
    if (!f) return std::nullopt;
    if (f->size >= kPipelinedBytes) return ReadWhileHashing(*f);
    auto bytes = ReadAll(*f);
    if (!bytes) return std::nullopt;
    Sha512 hash;
    hash.Update(bytes->data(), bytes->size());
    return DigestedBytes{std::move(*bytes), hash.Hex()};
}

std::optional<Bytes> ReadStored(const std::filesystem::path& file) {
    return ReadBytes(file, HotUpdateInfo::maxStoredFileBytes);
}

std::optional<std::string> ReadRecord(const std::filesystem::path& file) {
    auto bytes = ReadBytes(file, kMaxRecordBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

PendingWrite::PendingWrite(std::filesystem::path file)
    : file_(std::move(file)), temp_(file_.string() + ".writing") {}

PendingWrite::~PendingWrite() {
    if (out_) std::fclose(out_);
    if (opened_ && !committed_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

bool PendingWrite::Fail(int error) {
    if (!failed_)
        platform::Log::Error("HotUpdate: cannot write " + temp_.string() + ": " +
                             std::generic_category().message(error));
    failed_ = true;
    return false;
}

bool PendingWrite::Append(const std::uint8_t* data, size_t size) {
    if (failed_ || closed_) return false;
    if (!opened_) {
        // Whatever a damaged store left in the way (a directory in place of
        // the file or of its temporary) is removed first, so the write can
        // land.
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (IsDirectory(temp_)) Delete(temp_);
        if (IsDirectory(file_)) Delete(file_);
        opened_ = true;
        out_ = std::fopen(temp_.c_str(), "wb");
        if (!out_) return Fail(errno);
    }
    if (size && std::fwrite(data, 1, size, out_) != size) return Fail(errno);
    return true;
}

bool PendingWrite::Append(std::string_view data) {
    return Append(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

bool PendingWrite::Close() {
    if (!closed_) {
        if (!opened_) Append(nullptr, 0);
        closed_ = true;
        if (out_) {
            // What the buffer still holds is written here: a full disk may
            // show only now.
            int result = std::fclose(out_);
            int error = errno;
            out_ = nullptr;
            if (result != 0) Fail(error);
        }
    }
    return !failed_;
}

bool PendingWrite::Commit() {
    if (committed_) return true;
    if (!Close()) return false;
    std::error_code ec;
    std::filesystem::rename(temp_, file_, ec);
    if (ec) {
        platform::Log::Error("HotUpdate: cannot replace " + file_.string() + ": " + ec.message());
        return false;
    }
    committed_ = true;
    return true;
}

bool StoreWithRecord(PendingWrite& file, const std::filesystem::path& recordFile,
                     std::string_view record) {
    PendingWrite out(recordFile);
    if (!out.Append(record) || !file.Close() || !out.Close() || !file.Commit()) return false;
    if (out.Commit()) return true;
    Delete(file.Target());
    Delete(recordFile);
    return false;
}

bool WriteAtomic(const std::filesystem::path& file, std::string_view data) {
    PendingWrite out(file);
    out.Append(data);
    return out.Commit();
}

std::optional<std::string> CopyDigested(const std::filesystem::path& from, PendingWrite& to) {
    auto f = OpenRegular(from, HotUpdateInfo::maxStoredFileBytes);
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> block(kCopyBlock);
    Sha512 hash;
    // An empty source still makes its (empty) copy; after a block that
    // cannot be written the rest is only hashed (Append then does nothing).
    to.Append(nullptr, 0);
    while (true) {
        ssize_t n = ReadSome(f->in.fd, block.data(), block.size());
        // The source could not be read to its end: no digest to judge.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        const auto size = static_cast<size_t>(n);
        hash.Update(block.data(), size);
        to.Append(block.data(), size);
    }
    return hash.Hex();
}

bool WriteAtomic(const std::filesystem::path& file, const Bytes& data) {
    return WriteAtomic(file,
                       std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void Delete(const std::filesystem::path& file) {
    std::error_code ec;
    if (IsDirectory(file))
        std::filesystem::remove_all(file, ec);
    else
        std::filesystem::remove(file, ec);
    if (ec)
        platform::Log::Warning("HotUpdate: cannot remove " + file.string() + ": " + ec.message());
}

bool Present(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

bool IsDirectory(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(file, ec));
}

Sha512::Sha512() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha512(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        throw std::runtime_error("SHA-512 failed");
    }
}

Sha512::~Sha512() {
    EVP_MD_CTX_free(ctx_);
}

void Sha512::Update(const std::uint8_t* data, size_t size) {
    if (size && EVP_DigestUpdate(ctx_, data, size) != 1) throw std::runtime_error("SHA-512 failed");
}

std::string Sha512::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1) throw std::runtime_error("SHA-512 failed");
    static const char* hex = "0123456789abcdef";
    std::string out(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    return out;
}

void XorWithKey(std::uint8_t* data, size_t size, std::string_view key) {
    if (key.empty()) return;
    size_t i = 0;
    if (key.size() == 16) {
        // The module key's size: two 64-bit words per 16 bytes, key loaded once.
        std::uint64_t k[2];
        std::memcpy(k, key.data(), 16);
        for (; i + 16 <= size; i += 16) {
            std::uint64_t w[2];
            std::memcpy(w, data + i, 16);
            w[0] ^= k[0];
            w[1] ^= k[1];
            std::memcpy(data + i, w, 16);
        }
    }
    // The tail, and keys of other sizes: a position that wraps, no division.
    for (size_t j = i % key.size(); i < size; ++i) {
        data[i] ^= static_cast<std::uint8_t>(key[j]);
        if (++j == key.size()) j = 0;
    }
}

std::optional<Record> ParseRecord(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        auto bar = text.find('|', start);
        auto piece = text.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (pieces.size() != 2) return std::nullopt;
    Record r;
    auto v = pieces[0];
    auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), r.version);
    if (err != std::errc() || end != v.data() + v.size()) return std::nullopt;
    r.digest = std::string(pieces[1]);
    return r;
}

}  // namespace TOLVANE::HotUpdate::ModuleFiles
