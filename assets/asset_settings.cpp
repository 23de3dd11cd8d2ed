/*
 * Holds the process-wide loader settings, their built-in defaults and the checks that a JSON
 * override must pass. Apply judges each value by itself: a rejected one leaves its field unchanged
 * while the others still take effect.
 */
#include "assets/asset_settings.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

#ifndef QX_ARCHIVE_KEY
#error "QX_ARCHIVE_KEY is set by assets/CMakeLists.txt"
#endif

namespace QXGameFramework::AssetHelper {

namespace {
// Must stay above archiveKey, which copies it during static initialization; that runs in order of
// definition within a file.
const std::string kBuiltInKey = QX_ARCHIVE_KEY;
constexpr std::uint64_t kMaxArchiveBytes = 512ull << 20;
constexpr std::uint64_t kMaxExpandedBytes = 512ull << 20;
constexpr std::uint64_t kMaxTableBytes = 64ull << 20;

// A positive whole number of bytes, or an error line naming the setting.
void ApplyBytes(const nlohmann::json& settings, const char* name, std::uint64_t& value) {
    auto it = settings.find(name);
    if (it == settings.end()) return;
    // Fractions, strings, 0 and negatives are refused. So is an unsigned value too large for long
    // long: 18446744073709551615 reads as -1 here.
    if (it->is_number_integer() && it->get<long long>() > 0)
        value = it->get<std::uint64_t>();
    else
        platform::Log::Error(std::string("AssetSettings: ") + name +
                             " must be a positive whole number");
}
}  // namespace

std::string AssetSettings::archiveKey = kBuiltInKey;
std::uint64_t AssetSettings::maxArchiveBytes = kMaxArchiveBytes;
std::uint64_t AssetSettings::maxExpandedBytes = kMaxExpandedBytes;
std::uint64_t AssetSettings::maxTableBytes = kMaxTableBytes;

void AssetSettings::Reset() {
    archiveKey = kBuiltInKey;
    maxArchiveBytes = kMaxArchiveBytes;
    maxExpandedBytes = kMaxExpandedBytes;
    maxTableBytes = kMaxTableBytes;
}

void AssetSettings::Apply(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    if (auto it = settings.find("archiveKey"); it != settings.end()) {
        // The type test comes first because get<std::string>() throws on a non-string.
        if (it->is_string() && IsValidKey(it->get<std::string>()))
            archiveKey = it->get<std::string>();
        else
            platform::Log::Error(
                "AssetSettings: archiveKey must be ASCII letters and digits; the built-in key "
                "stays");
    }
    // An absent name keeps the current value, not the default, so successive Apply calls add up
    // until Reset.
    ApplyBytes(settings, "maxArchiveBytes", maxArchiveBytes);
    ApplyBytes(settings, "maxExpandedBytes", maxExpandedBytes);
    ApplyBytes(settings, "maxTableBytes", maxTableBytes);
}

bool AssetSettings::IsValidKey(const std::string& key) {
    if (key.empty() || key.size() > 255) return false;
    // unsigned char matters: std::isalnum is undefined for negative values other than EOF.
    for (unsigned char c : key)
        if (c > 127 || !std::isalnum(c)) return false;
    return true;
}

}  // namespace QXGameFramework::AssetHelper
