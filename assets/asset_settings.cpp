#include "assets/asset_settings.h"

#include <cctype>

#ifndef QX_ARCHIVE_KEY
#error "QX_ARCHIVE_KEY is set by assets/CMakeLists.txt"
#endif

namespace QXGameFramework::AssetHelper {

namespace {
const std::string kBuiltInKey = QX_ARCHIVE_KEY;
constexpr std::uint64_t kMaxArchiveBytes = 512ull << 20;
}  // namespace

std::string AssetSettings::archiveKey = kBuiltInKey;
std::uint64_t AssetSettings::maxArchiveBytes = kMaxArchiveBytes;

void AssetSettings::Reset() {
    archiveKey = kBuiltInKey;
    maxArchiveBytes = kMaxArchiveBytes;
}

bool AssetSettings::IsValidKey(const std::string& key) {
    if (key.empty() || key.size() > 255) return false;
    for (unsigned char c : key)
        if (c > 127 || !std::isalnum(c)) return false;
    return true;
}

}  // namespace QXGameFramework::AssetHelper
