#include "hotupdate/hot_update_info.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "core/extensions.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace TOLVANE::HotUpdate {
namespace {

constexpr const char* kPercentKey = "HotUpdatePercent";
constexpr std::uintmax_t kDefaultMaxStoredFileBytes = std::uintmax_t{1} << 30;
const std::string kDefaultCdnBaseUrl = "https://cdn.qxgame.example";
const std::string kDefaultModuleKey = "QXHotUpdateKey16";

const std::vector<std::string> kDefaultAotAssemblies = {
    "MvvmFramework.dll", "QXGameFramework.dll", "mscorlib.dll",          "System.dll",
    "System.Core.dll",   "JsonSerializer.dll",  "AndroidJavaBridge.dll",
};

// "windowsTest" and the SDK identifiers of the team's test devices.
const std::vector<std::string> kDefaultWhiteDevices = {
    "windowsTest",
    "3f6c2a91-5d7e-4b8a-9c1f-0a2b4c6d8e01",
    "7b1e9d42-0c3a-4f6e-8d2b-1c3e5f7a9b02",
    "a2d4f6b8-1e3c-4a5b-9d7f-2e4a6c8b0d03",
    "c9e1a3b5-7d2f-4c6e-8a0b-3f5d7e9a1c04",
    "e4b6d8f0-2a1c-4e3d-9b5f-4a6c8e0b2d05",
    "0d2f4b6a-8c1e-4d3f-8e5a-5b7d9f1c3e06",
    "5a7c9e1b-3d2f-4a4c-9e6b-6c8e0a2d4f07",
    "8f1b3d5e-7a9c-4b2d-8f4e-7d9f1b3e5a08",
    "b3e5a7c9-1f2d-4e6a-9c8b-8e0a2c4f6b09",
    "d6a8c0e2-4b3f-4d5a-8b7c-9f1b3d5a7c10",
    "f0c2e4a6-8d1b-4f3c-9a5e-0a2c4e6b8d11",
};

template <class T>
void Take(const nlohmann::json& from, const char* name, T& into) {
    auto it = from.find(name);
    if (it == from.end()) return;
    try {
        into = it->template get<T>();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("HotUpdateInfo: setting ") + name +
                             " ignored: " + e.what());
    }
}

}  // namespace

bool HotUpdateInfo::isLocalDebug = false;
int HotUpdateInfo::ConfigDownloadMode = 1;
bool HotUpdateInfo::isRemoveHotupdate = false;
bool HotUpdateInfo::isSkipDownload = true;
std::optional<std::set<std::string>> HotUpdateInfo::whiteDeviceList;
std::vector<std::string> HotUpdateInfo::whiteDeviceIdentifiers = kDefaultWhiteDevices;
std::optional<std::map<std::string, std::pair<int, int>>> HotUpdateInfo::percentDictionary;
std::string HotUpdateInfo::cultureName;
std::string HotUpdateInfo::ConfigUrl = "HotUpdateConfig2_android.csv";
std::string HotUpdateInfo::LocalConfigUrl = "http://127.0.0.1:8000/HotUpdateConfig2_android.csv";
std::string HotUpdateInfo::CdnBaseUrl = kDefaultCdnBaseUrl;
bool HotUpdateInfo::allowPlainHttpCdn = false;
std::vector<std::string> HotUpdateInfo::extSplitStr = {""};
std::uintmax_t HotUpdateInfo::maxStoredFileBytes = kDefaultMaxStoredFileBytes;
int HotUpdateInfo::ConfigDownloadTryCount = 3;
std::string HotUpdateInfo::moduleKey = kDefaultModuleKey;
std::vector<std::string> HotUpdateInfo::aotMetadataAssemblies = kDefaultAotAssemblies;

void HotUpdateInfo::Reset() {
    isLocalDebug = false;
    ConfigDownloadMode = 1;
    isRemoveHotupdate = false;
    isSkipDownload = true;
    whiteDeviceList.reset();
    whiteDeviceIdentifiers = kDefaultWhiteDevices;
    percentDictionary.reset();
    cultureName.clear();
    ConfigUrl = "HotUpdateConfig2_android.csv";
    LocalConfigUrl = "http://127.0.0.1:8000/HotUpdateConfig2_android.csv";
    CdnBaseUrl = kDefaultCdnBaseUrl;
    allowPlainHttpCdn = false;
    extSplitStr = {""};
    maxStoredFileBytes = kDefaultMaxStoredFileBytes;
    ConfigDownloadTryCount = 3;
    moduleKey = kDefaultModuleKey;
    aotMetadataAssemblies = kDefaultAotAssemblies;
}

void HotUpdateInfo::Apply(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    Take(settings, "isLocalDebug", isLocalDebug);
    Take(settings, "ConfigDownloadMode", ConfigDownloadMode);
    Take(settings, "isRemoveHotupdate", isRemoveHotupdate);
    Take(settings, "isSkipDownload", isSkipDownload);
    Take(settings, "whiteDeviceIdentifiers", whiteDeviceIdentifiers);
    Take(settings, "cultureName", cultureName);
    Take(settings, "ConfigUrl", ConfigUrl);
    Take(settings, "LocalConfigUrl", LocalConfigUrl);
    Take(settings, "CdnBaseUrl", CdnBaseUrl);
    Take(settings, "allowPlainHttpCdn", allowPlainHttpCdn);
    Take(settings, "aotMetadataAssemblies", aotMetadataAssemblies);
    Take(settings, "maxStoredFileBytes", maxStoredFileBytes);
    std::string key = moduleKey;
    Take(settings, "moduleKey", key);
    if (IsValidModuleKey(key)) {
        moduleKey = key;
    } else {
        platform::Log::Error(
            "HotUpdateInfo: moduleKey must be 16 ASCII characters; the built-in key stays");
    }
}

// ---- Roll-out rules ------------------------------------------------------------

void HotUpdateInfo::GetWhiteList() {
    whiteDeviceList.emplace(whiteDeviceIdentifiers.begin(), whiteDeviceIdentifiers.end());
}

bool HotUpdateInfo::CheckWhiteList() {
    std::string id;
    try {
        id = HotUpdateManager::getDeviceID();
    } catch (const std::exception& e) {
        platform::Log::Warning(std::string("HotUpdate: no device id: ") + e.what());
    }
    platform::Log::Info("HotUpdate deviceID: " + id);
    if (!whiteDeviceList) GetWhiteList();
    return whiteDeviceList->count(id) > 0;
}

namespace {

// Splits at the separator, dropping empty pieces (pieces are not trimmed).
std::vector<std::string> SplitDroppingEmpty(const std::string& text, const std::string& separator) {
    HotUpdateInfo::extSplitStr = {separator};
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        auto at = text.find(separator, start);
        auto piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty()) out.push_back(piece);
        if (at == std::string::npos) break;
        start = at + separator.size();
    }
    return out;
}

}  // namespace

std::string HotUpdateInfo::CurrentRegion() {
    std::string name = cultureName;
    if (name.empty()) {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            if (v && *v) {
                name = v;
                break;
            }
        }
    }
    // "en-US", "en_US.UTF-8", "fr_FR@euro": the region follows the first - or _.
    auto cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.resize(cut);
    auto sep = name.find_first_of("-_");
    if (sep == std::string::npos) return {};
    auto region = name.substr(sep + 1);
    if (auto more = region.find_first_of("-_"); more != std::string::npos)
        region = region.substr(more + 1);
    if (region.size() != 2) return {};
    for (auto& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return region;
}

bool HotUpdateInfo::CheckCountry(const std::string& countryCodes) {
    if (countryCodes.empty() || countryCodes.find("ALL") != std::string::npos) return true;
    auto pieces = SplitDroppingEmpty(countryCodes, "#");
    if (pieces.empty()) return true;
    // A culture without a region cannot match a list of regions.
    auto region = CurrentRegion();
    if (region.empty()) return false;
    for (auto& p : pieces)
        if (p == region) return true;
    return false;
}

void HotUpdateInfo::InitPercentDictionary() {
    if (percentDictionary) return;
    percentDictionary.emplace();
    LoadPercentDictionary();
}

void HotUpdateInfo::LoadPercentDictionary() {
    if (!percentDictionary) percentDictionary.emplace();
    auto text = platform::Player::Current().prefs().GetString(kPercentKey);
    if (text.empty()) return;
    for (auto& entry : SplitDroppingEmpty(text, "|")) {
        auto parts = SplitDroppingEmpty(entry, "&");
        if (parts.size() != 3) continue;
        try {
            int version = QXGameFramework::Core::Extensions::IntParse(parts[1]);
            int draw = QXGameFramework::Core::Extensions::IntParse(parts[2]);
            if (!percentDictionary->emplace(parts[0], std::make_pair(version, draw)).second)
                throw std::invalid_argument(
                    "An item with the same key has already been added. Key: " + parts[0]);
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("HotUpdatePercent load failed:") + e.what());
        }
    }
}

void HotUpdateInfo::SavePercentDictionary() {
    if (!percentDictionary) return;
    std::string text;
    for (auto& [name, entry] : *percentDictionary)
        text += name + "&" + std::to_string(entry.first) + "&" + std::to_string(entry.second) + "|";
    auto& prefs = platform::Player::Current().prefs();
    prefs.SetString(kPercentKey, text);
    prefs.Save();
}

bool HotUpdateInfo::CheckPercent(const std::string& dllName, int version, int aimPercent) {
    InitPercentDictionary();
    auto it = percentDictionary->find(dllName);
    if (it == percentDictionary->end() || it->second.first != version) {
        static std::mt19937 generator{std::random_device{}()};
        int draw = std::uniform_int_distribution<int>(0, 99)(generator);
        (*percentDictionary)[dllName] = {version, draw};
        SavePercentDictionary();
        it = percentDictionary->find(dllName);
    }
    int draw = it->second.second;
    platform::Log::Info("HotUpdate percent is : " + std::to_string(draw));
    return draw < aimPercent;
}

bool HotUpdateInfo::IsValidModuleKey(const std::string& key) {
    if (key.size() != 16) return false;
    for (unsigned char c : key)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// ---- Configuration address ------------------------------------------------------

namespace {

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The host of "scheme://[user@]host[:port][/...]", lower case, without the
// brackets of an IPv6 literal; empty when the address has no authority.
std::string HostOf(const std::string& url) {
    auto at = url.find("://");
    if (at == std::string::npos) return {};
    auto authority = url.substr(at + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (auto user = authority.rfind('@'); user != std::string::npos)
        authority = authority.substr(user + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        return close == std::string::npos ? std::string() : Lower(authority.substr(1, close - 1));
    }
    return Lower(authority.substr(0, authority.find(':')));
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr),
                          std::begin(loopback.s6_addr));
    }
    return false;
}

bool IsAllowedAddress(const std::string& url, bool allowPlainHttp) {
    auto scheme = Lower(url.substr(0, url.find("://")));
    if (url.find("://") == std::string::npos || HostOf(url).empty()) return false;
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    return allowPlainHttp || IsLoopbackHost(HostOf(url));
}

}  // namespace

bool HotUpdateInfo::IsAllowedConfigAddress(const std::string& url) {
    return IsAllowedAddress(url, allowPlainHttpCdn);
}

std::function<bool(const std::string& url)> HotUpdateInfo::AddressRule() {
    return [allowPlainHttp = allowPlainHttpCdn](const std::string& url) {
        return IsAllowedAddress(url, allowPlainHttp);
    };
}

}  // namespace TOLVANE::HotUpdate
