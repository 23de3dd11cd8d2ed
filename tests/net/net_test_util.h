#pragma once
// Helpers shared by the download tests and the download benchmark: zip
// archives made with libzip, MD5 of bytes, a download unit for a URL, and a
// frame loop that drives the player until a condition holds.

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/download_unit.h"
#include "platform/engine/player.h"

namespace nettest {

struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;  // content is the link target
};

inline void MakeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    for (const auto& entry : entries) {
        bool directory = !entry.name.empty() && entry.name.back() == '/';
        zip_int64_t index = -1;
        if (directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source,
                                 ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) throw std::runtime_error("zip add failed: " + entry.name);
        if (entry.symlink) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

inline std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

// A unit for `url` saved at `savePath`; every other field keeps its default.
inline QXGameFramework::Download::DownloadUnitPtr MakeUnit(std::string url,
                                                           const std::filesystem::path& savePath,
                                                           std::string name = {}) {
    auto unit = std::make_shared<QXGameFramework::Download::DownloadUnit>();
    unit->name = std::move(name);
    unit->downUrl = std::move(url);
    unit->savePath = savePath.string();
    return unit;
}

// Ticks frames of `dt` game seconds, `pause` of real time apart, until `done`
// holds; false when the real time bound ran out (a broken build must not hang
// the suite).
inline bool TickUntil(platform::Player& player, const std::function<bool()>& done, float dt = 0.5f,
                      std::chrono::seconds bound = std::chrono::seconds(60),
                      std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
    auto give_up = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        player.Tick(dt);
        std::this_thread::sleep_for(pause);
    }
    return true;
}

}  // namespace nettest
