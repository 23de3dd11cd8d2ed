#include "hotupdate/hot_update_info.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace TOLVANE::HotUpdate {
namespace {

const std::string kDefaultModuleKey = "QXHotUpdateKey16";

const std::vector<std::string> kDefaultAotAssemblies = {
    "MvvmFramework.dll", "QXGameFramework.dll", "mscorlib.dll",         "System.dll",
    "System.Core.dll",   "JsonSerializer.dll",  "AndroidJavaBridge.dll",
};

template <class T>
void Take(const nlohmann::json& from, const char* name, T& into) {
    auto it = from.find(name);
    if (it == from.end()) return;
    try {
        into = it->template get<T>();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("HotUpdateInfo: setting ") + name + " ignored: " + e.what());
    }
}

}  // namespace

bool HotUpdateInfo::isLocalDebug = false;
int HotUpdateInfo::ConfigDownloadMode = 1;
bool HotUpdateInfo::isRemoveHotupdate = false;
bool HotUpdateInfo::isSkipDownload = true;
std::set<std::string> HotUpdateInfo::whiteDeviceList;
std::string HotUpdateInfo::ConfigUrl = "HotUpdateConfig2_android.csv";
std::string HotUpdateInfo::LocalConfigUrl = "http://127.0.0.1:8000/HotUpdateConfig2_android.csv";
std::string HotUpdateInfo::CdnBaseUrl = "http://127.0.0.1:8000";
std::vector<std::string> HotUpdateInfo::extSplitStr = {""};
int HotUpdateInfo::ConfigDownloadTryCount = 3;
std::string HotUpdateInfo::moduleKey = kDefaultModuleKey;
std::vector<std::string> HotUpdateInfo::aotMetadataAssemblies = kDefaultAotAssemblies;

void HotUpdateInfo::Reset() {
    isLocalDebug = false;
    ConfigDownloadMode = 1;
    isRemoveHotupdate = false;
    isSkipDownload = true;
    whiteDeviceList.clear();
    ConfigUrl = "HotUpdateConfig2_android.csv";
    LocalConfigUrl = "http://127.0.0.1:8000/HotUpdateConfig2_android.csv";
    CdnBaseUrl = "http://127.0.0.1:8000";
    extSplitStr = {""};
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
    Take(settings, "whiteDeviceList", whiteDeviceList);
    Take(settings, "ConfigUrl", ConfigUrl);
    Take(settings, "LocalConfigUrl", LocalConfigUrl);
    Take(settings, "CdnBaseUrl", CdnBaseUrl);
    Take(settings, "aotMetadataAssemblies", aotMetadataAssemblies);
    std::string key = moduleKey;
    Take(settings, "moduleKey", key);
    if (IsValidModuleKey(key)) {
        moduleKey = key;
    } else {
        platform::Log::Error("HotUpdateInfo: moduleKey must be 16 ASCII characters; the built-in key stays");
    }
}

bool HotUpdateInfo::IsValidModuleKey(const std::string& key) {
    if (key.size() != 16) return false;
    for (unsigned char c : key)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace TOLVANE::HotUpdate
