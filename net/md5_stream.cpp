/*
 * Computes an MD5 digest piece by piece, on the feeding thread for the first 1 MiB and on a worker
 * after that. Update cuts the data into 256 KiB blocks and passes full ones through queue_ to
 * Work, which hands emptied buffers back through spare_. The digest context has no lock of its
 * own: it belongs to the worker while blocks are pending, and to the caller once Drain has seen
 * the queue empty and busy_ false. One condition variable serves both directions, hence
 * notify_all.
 */
#include "net/md5_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace QXGameFramework::Download {

namespace {

[[noreturn]] void Throw(const std::string& what) {
    throw std::runtime_error(what);
}

// Closes a file descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Md5Stream::Md5Stream() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) Throw("cannot start MD5");
    if (EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) Throw("cannot start MD5");
}

Md5Stream::~Md5Stream() {
    // The worker leaves only when the queue is empty, so queued blocks are still hashed before the
    // join returns; bytes left in filling_ are dropped.
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
}

void Md5Stream::HashHere(std::span<const char> bytes) const {
    if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) Throw("MD5 update failed");
}

void Md5Stream::Reset() {
    // The context may be started afresh only after the worker has let go of it.
    Drain();
    if (EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) Throw("cannot start MD5");
    bytes_ = 0;
    std::lock_guard lock(mutex_);
    failed_ = false;
}

void Md5Stream::Update(std::span<const char> bytes) {
    if (bytes.empty()) return;
    // With bytes_ at 1,000,000, a call with 100,000 bytes hashes 48,576 here and leaves 51,424 for
    // the worker. Once the worker exists it gets everything, even after Reset has put bytes_ back
    // to 0, so two threads never update the context at once.
    if (bytes_ < kBackgroundFrom && !worker_.joinable()) {
        // Small files never start a thread.
        auto here = bytes.first(static_cast<std::size_t>(std::min<std::int64_t>(
            kBackgroundFrom - bytes_, static_cast<std::int64_t>(bytes.size()))));
        HashHere(here);
        bytes_ += static_cast<std::int64_t>(here.size());
        bytes = bytes.subspan(here.size());
        if (bytes.empty()) return;
    }
    // Starting the thread orders the hashing done above before the worker's first update, so the
    // hand-over of the context needs no lock.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    bytes_ += static_cast<std::int64_t>(bytes.size());
    while (!bytes.empty()) {
        if (filling_.capacity() < kBlock) filling_.reserve(kBlock);
        std::size_t n = std::min(kBlock - filling_.size(), bytes.size());
        filling_.insert(filling_.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        // A partly filled block stays in filling_ for the next Update or for Drain: 300,000 bytes
        // fed to an empty block queue one block and leave 37,856 bytes.
        if (filling_.size() < kBlock) break;
        std::unique_lock lock(mutex_);
        // This caps the pending data at 32 blocks, 8 MiB. The worker goes on emptying the queue
        // after a failure, so the wait still ends and failed_ can be tested behind it.
        changed_.wait(lock, [&] { return queue_.size() < kQueueBlocks; });
        if (failed_) Throw("MD5 update failed");
        queue_.push_back(std::move(filling_));
        filling_.clear();
        // The move above gave the buffer's memory away; taking a spare one saves a new allocation
        // for the next block.
        if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
        changed_.notify_all();
    }
}

void Md5Stream::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        std::vector<char> block = std::move(queue_.front());
        queue_.pop_front();
        // Marks a block that has left the queue but is not hashed yet. Without it Drain would see
        // an empty queue and let the caller use the context during the update below, which runs
        // unlocked so that Update can go on queueing.
        busy_ = true;
        lock.unlock();
        bool ok = EVP_DigestUpdate(ctx_.get(), block.data(), block.size()) == 1;
        block.clear();
        lock.lock();
        busy_ = false;
        if (!ok) failed_ = true;
        if (spare_.size() < 2) spare_.push_back(std::move(block));
        changed_.notify_all();
    }
}

void Md5Stream::Drain() const {
    if (!worker_.joinable()) return;
    std::unique_lock lock(mutex_);
    // The last block may be shorter than kBlock; MD5 depends only on the order of the bytes, not
    // on how they are cut.
    if (!filling_.empty()) {
        changed_.wait(lock, [&] { return queue_.size() < kQueueBlocks; });
        queue_.push_back(std::move(filling_));
        filling_.clear();
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
    if (failed_) Throw("MD5 update failed");
}

void Md5Stream::UpdateFromFile(const std::filesystem::path& path, std::int64_t count) {
    if (count <= 0) return;
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) Throw("cannot open " + path.string() + ": " + std::strerror(errno));
    std::vector<char> block(kBlock);
    std::int64_t left = count;
    while (left > 0) {
        std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        ssize_t n = ::read(file.fd, block.data(), want);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before `count` bytes were read, which is an error here, as the
        // digest would cover less than the caller asked for.
        if (n <= 0) {
            Throw("cannot read " + path.string() +
                  (n < 0 ? std::string(": ") + std::strerror(errno) : ": file too short"));
        }
        Update(std::span<const char>(block.data(), static_cast<std::size_t>(n)));
        left -= n;
    }
}

std::string Md5Stream::HexDigest() const {
    Drain();
    // Finalising ends a context, so it is done on a copy and ctx_ can take more bytes afterwards.
    std::unique_ptr<EVP_MD_CTX, Free> copy(EVP_MD_CTX_new());
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), ctx_.get()) != 1) Throw("MD5 copy failed");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(copy.get(), digest, &length) != 1) Throw("MD5 final failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

std::string Md5Stream::OfFile(const std::filesystem::path& path) {
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) Throw("cannot open the file");
    Md5Stream stream;
    std::vector<char> block(kBlock);
    while (true) {
        ssize_t n = ::read(file.fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Throw("cannot read the file");
        if (n == 0) break;
        // Calls HashHere directly, so no worker starts whatever the file's size, and the Drain in
        // HexDigest returns at once.
        stream.HashHere(std::span<const char>(block.data(), static_cast<std::size_t>(n)));
    }
    return stream.HexDigest();
}

}  // namespace QXGameFramework::Download
