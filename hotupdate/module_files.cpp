#include "hotupdate/module_files.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "hotupdate/hot_update_manager.h"
#include "platform/engine/log.h"

namespace TOLVANE::HotUpdate::ModuleFiles {

std::filesystem::path InternalFile(std::string_view name) {
    return std::filesystem::path(HotUpdateManager::GetInternalPath() + "/" + std::string(name));
}

std::optional<Bytes> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

std::string ReadText(const std::filesystem::path& file) {
    auto bytes = ReadBytes(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool WriteAtomic(const std::filesystem::path& file, std::string_view data) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto temp = file;
    temp += ".writing";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) {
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
    std::filesystem::remove(file, ec);
}

bool Exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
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
