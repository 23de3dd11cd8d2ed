#include "hotupdate/module_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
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

}  // namespace

std::filesystem::path InternalFile(std::string_view name) {
    return std::filesystem::path(HotUpdateManager::GetInternalPath() + "/" + std::string(name));
}

std::optional<Bytes> ReadBytes(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    // (Non-blocking, so that a pipe in place of a file cannot hold the start.)
    if (in.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxBytes) {
        platform::Log::Error("HotUpdate: " + file.string() + " is larger than " +
                             std::to_string(maxBytes) + " bytes; not read");
        return std::nullopt;
    }
    // One allocation of the announced size, filled by as few reads as the
    // kernel allows; a file that shrank meanwhile gives what is there.
    Bytes data(static_cast<size_t>(size));
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(in.fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

std::optional<Bytes> ReadStored(const std::filesystem::path& file) {
    return ReadBytes(file, HotUpdateInfo::maxStoredFileBytes);
}

std::optional<std::string> ReadRecord(const std::filesystem::path& file) {
    auto bytes = ReadBytes(file, kMaxRecordBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool WriteAtomic(const std::filesystem::path& file, std::string_view data) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto temp = file;
    temp += ".writing";
    // Whatever a damaged store left in the way (a directory in place of the
    // file or of its temporary) is removed first, so the write can land.
    if (IsDirectory(temp)) Delete(temp);
    if (IsDirectory(file)) Delete(file);
    {
        std::FILE* out = std::fopen(temp.c_str(), "wb");
        bool ok = out && std::fwrite(data.data(), 1, data.size(), out) == data.size();
        if (out && std::fclose(out) != 0) ok = false;
        if (!ok) {
            platform::Log::Error("HotUpdate: cannot write " + temp.string());
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        platform::Log::Error("HotUpdate: cannot replace " + file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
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
