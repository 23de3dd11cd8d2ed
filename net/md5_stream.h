#pragma once
// Md5Stream: an MD5 digest fed block by block while a download writes its
// file, so that the check after the transfer needs no second pass over the
// file. It counts the bytes it has seen; the check uses the digest only when
// that count equals the file's length, and otherwise hashes the file. A
// resumed download first feeds it the bytes already in the file.
//
// The first bytes are hashed on the caller's thread. Past kBackgroundFrom
// bytes a large file is hashed on a thread of the stream's own while the
// transfer goes on: Update copies each block into a bounded queue (it waits
// when kQueueBlocks blocks are pending), so the digest costs the transfer
// almost no time; HexDigest and Reset first wait for the queue to drain.
//
// Threading: one feeding thread at a time (a network thread or a worker);
// another thread may read the digest once the feeding has ended and that
// end is ordered before the read (a finished request, a joined worker).

#include <openssl/evp.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace QXGameFramework::Download {

class Md5Stream {
  public:
    // Bytes hashed on the caller's thread before the stream's own thread starts.
    static constexpr std::int64_t kBackgroundFrom = std::int64_t{1} << 20;
    // Size of one queued block and the most blocks pending at once.
    static constexpr std::size_t kBlock = 262144;
    static constexpr std::size_t kQueueBlocks = 32;

    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    // Forgets every byte seen.
    void Reset();
    // Throws std::runtime_error when MD5 fails (also a failure of the
    // background thread, at the next call).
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
    // Hashes on the caller's thread.
    void HashHere(std::span<const char> bytes) const;
    // Queues the partly filled block and waits until the queue is empty and
    // the thread idle; then the context is the caller's again.
    void Drain() const;
    void Work();

    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
    std::int64_t bytes_ = 0;

    // The background part (used once bytes_ passes kBackgroundFrom).
    mutable std::vector<char> filling_;  // the block being filled by Update
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::deque<std::vector<char>> queue_;
    mutable std::vector<std::vector<char>> spare_;
    mutable bool busy_ = false;  // the thread holds a block
    mutable bool failed_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace QXGameFramework::Download
