/*
 * Works out the data path from the current player's settings, and maps package paths to ordinary
 * file paths by text alone, without looking at the disk.
 */
#include "platform/archives/app_package.h"

#include "platform/engine/player.h"

namespace platform {

namespace {
constexpr std::string_view kJarPrefix = "jar:file://";
constexpr std::string_view kAssetsMark = "!assets/";
}  // namespace

std::string AppPackage::DataPath() {
    auto* player = Player::CurrentOrNull();
    if (!player) return {};
    const auto& app = player->app();
    if (app.platform == RuntimePlatform::Android) return app.packagedDataPath.string();
    return app.packagedDataPath.parent_path().string();
}

std::optional<std::filesystem::path> AppPackage::ResolvePackageEntry(std::string_view path) {
    if (path.starts_with(kJarPrefix)) path.remove_prefix(kJarPrefix.size());
    auto mark = path.find(kAssetsMark);
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    std::filesystem::path package(std::string(path.substr(0, mark)));
    std::string_view entry = path.substr(mark + kAssetsMark.size());
    if (entry.empty()) return std::nullopt;
    return package / std::filesystem::path(std::string(entry));
}

}  // namespace platform
