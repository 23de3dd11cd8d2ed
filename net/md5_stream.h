#pragma once
// Md5Stream: an MD5 digest fed block by block while a download writes its
// file, so that the check after the transfer needs no second pass over the
// file. It counts the bytes it has seen; the check uses the digest only when
// that count equals the file's length, and otherwise hashes the file. A
// resumed download first feeds it the bytes already in the file.
//
// Threading: one thread at a time (the writer; the reader once it is done).

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace QXGameFramework::Download {

class Md5Stream {
  public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    // Forgets every byte seen.
    void Reset();
    void Update(std::span<const char> bytes);
    // Feeds the first `count` bytes of the file; throws std::runtime_error
    // when it cannot read them all.
    void UpdateFromFile(const std::filesystem::path& path, std::int64_t count);
    std::int64_t Bytes() const { return bytes_; }
    // 32 lower-case hex digits of the bytes so far (the stream stays usable).
    std::string HexDigest() const;

    // The digest of a whole file; throws std::runtime_error when it cannot be read.
    static std::string OfFile(const std::filesystem::path& path);

  private:
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
    std::int64_t bytes_ = 0;
};

}  // namespace QXGameFramework::Download
