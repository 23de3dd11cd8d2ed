#include "net/md5_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace QXGameFramework::Download {

namespace {

constexpr std::size_t kReadBlock = 262144;

[[noreturn]] void Throw(const std::string& what) {
    throw std::runtime_error(what);
}

}  // namespace

Md5Stream::Md5Stream() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) Throw("cannot start MD5");
    Reset();
}

Md5Stream::~Md5Stream() = default;

void Md5Stream::Reset() {
    if (EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) Throw("cannot start MD5");
    bytes_ = 0;
}

void Md5Stream::Update(std::span<const char> bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) Throw("MD5 update failed");
    bytes_ += static_cast<std::int64_t>(bytes.size());
}

void Md5Stream::UpdateFromFile(const std::filesystem::path& path, std::int64_t count) {
    if (count <= 0) return;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Throw("cannot open " + path.string() + ": " + std::strerror(errno));
    std::vector<char> block(kReadBlock);
    std::int64_t left = count;
    while (left > 0) {
        std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        ssize_t n = ::read(fd, block.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : 0;
            ::close(fd);
            Throw("cannot read " + path.string() +
                  (error != 0 ? std::string(": ") + std::strerror(error) : ": file too short"));
        }
        try {
            Update(std::span<const char>(block.data(), static_cast<std::size_t>(n)));
        } catch (...) {
            ::close(fd);
            throw;
        }
        left -= n;
    }
    ::close(fd);
}

std::string Md5Stream::HexDigest() const {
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Throw("cannot open the file");
    Md5Stream stream;
    std::vector<char> block(kReadBlock);
    while (true) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            Throw("cannot read the file");
        }
        if (n == 0) break;
        stream.Update(std::span<const char>(block.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return stream.HexDigest();
}

}  // namespace QXGameFramework::Download
