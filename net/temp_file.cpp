/*
 * Wraps one POSIX file descriptor for writing a download's partial file. Each way of opening first
 * closes what was open, then sets fd_ and path_ together once it has succeeded; Write and Close
 * work on fd_, where -1 means closed, and use path_ for their error texts. The static functions
 * work on a path alone and need no open object.
 */
#include "net/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace QXGameFramework::Download {

namespace {

namespace fs = std::filesystem;

// The error number comes in as an argument, so that building the text here cannot change errno
// before it is read.
[[noreturn]] void Throw(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

TempFile::~TempFile() {
    CloseQuietly();
}

void TempFile::Open(const fs::path& path, int flags) {
    CloseQuietly();
    int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) Throw("cannot open", path, errno);
    fd_ = fd;
    path_ = path;
}

void TempFile::OpenAppend(const fs::path& path) {
    Open(path, O_APPEND);
}

void TempFile::OpenTruncate(const fs::path& path) {
    Open(path, O_TRUNC);
}

void TempFile::OpenFresh(const fs::path& path) {
    CloseQuietly();
    // One open in the common case: no file yet, or an old one to empty.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0 && errno == ENOENT && path.has_parent_path()) {
        fs::create_directories(path.parent_path());
        fd = ::open(path.c_str(), flags, 0644);
    }
    // O_NOFOLLOW makes a link fail with ELOOP, and opening a folder for writing fails with EISDIR.
    // fs::remove deletes the link itself, not its target, and throws on a folder that is not
    // empty.
    if (fd < 0 && (errno == ELOOP || errno == EISDIR)) {
        // A link or a folder in its place is removed, never followed.
        fs::remove(path);
        fd = ::open(path.c_str(), flags, 0644);
    }
    if (fd < 0) Throw("cannot open", path, errno);
    fd_ = fd;
    path_ = path;
}

void TempFile::Write(std::span<const char> bytes) {
    if (fd_ < 0) throw std::runtime_error("write to a closed file " + path_.string());
    while (!bytes.empty()) {
        // A write may take only part of the data: if 600 of 1,000 bytes are accepted, the loop
        // goes round again with the other 400.
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Throw("cannot write", path_, errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void TempFile::Close() {
    if (fd_ < 0) return;
    // fd_ is cleared before the close, so a failure leaves the object closed and the destructor
    // does not close the same number again, which could by then belong to another file.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Throw("cannot close", path_, errno);
}

void TempFile::CloseQuietly() noexcept {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

std::int64_t TempFile::SizeOf(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // Any failure to read the length gives -1, not just a missing file.
    if (ec) return -1;
    return static_cast<std::int64_t>(size);
}

void TempFile::CreateEmpty(const fs::path& path) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    TempFile file;
    file.OpenTruncate(path);
    // Closed explicitly because the destructor would swallow an error.
    file.Close();
}

void TempFile::Resize(const fs::path& path, std::int64_t size) {
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

void TempFile::RemoveQuietly(const fs::path& path) noexcept {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace QXGameFramework::Download
