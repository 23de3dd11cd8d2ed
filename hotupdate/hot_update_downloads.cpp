// Configuration and module downloads of the start-up chain: the download
// jobs given to the download manager, the count-downs' expiry, and the flags
// the chain's routines wait on. Main thread.

#include <filesystem>

#include "hotupdate/hot_string_to_json.h"
#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_manager.h"
#include "hotupdate/local_downloader.h"
#include "hotupdate/module_files.h"
#include "platform/engine/log.h"

namespace TOLVANE::HotUpdate {
namespace {

std::string Internal(const std::string& relative) { return HotUpdateManager::GetInternalPath() + relative; }

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Parses the configuration text; a table CreateTable refuses is a failed
// download, so the chain never waits on a configuration it cannot judge.
void TakeConfiguration(HotUpdateManager& m, const std::string& text) {
    std::shared_ptr<HotCSVTable> table(HotCSVTable::CreateTable("hotConfig", text));
    if (!table) {
        platform::Log::Error("HotUpdate: the configuration could not be read as a table");
        m.OnDownloadConfigFailed();
        return;
    }
    m.configTable = std::move(table);
    m.OnDownloadConfigSuccess();
}

}  // namespace

platform::Routine HotUpdateManager::DownLoadConfig() {
    co_yield nullptr;
    ++curDownloadConfigCount;
    auto url = GetConfigUrl();
    SendEvent("kvt_download_hu_config");
    if (HotUpdateInfo::ConfigDownloadMode == 1) {
        NormalModeDownloadConfig();
    } else if (HotUpdateInfo::isLocalDebug) {
        LocalDownloader::CreateDownload(
            url, [this](const Bytes& data) { TakeConfiguration(*this, TextOf(data)); },
            [this](const std::string&) { OnDownloadConfigFailed(); });
    }
}

void HotUpdateManager::NormalModeDownloadConfig() {
    // Until the download manager is built, the configuration stage ends as a
    // failed download.
    isOutTimeForConfig = false;
    platform::Log::Info("downurl:" + GetNormalDownloadConfigUrl());
    OnDownloadConfigFailed();
}

void HotUpdateManager::TestDownloadConfig() {}

void HotUpdateManager::NormalModeDownloadOutTime() {
    platform::Log::Info("HotUpdate NormalModeDownloadOutTime");
    isOutTimeForConfig = true;
    OnDownloadConfigFailed();
}

void HotUpdateManager::NetDownloadDll(const std::string& downloadURL, const std::string& dllName) {
    SendStartDownloadDllEvent(dllName, downloadURL);
    SendFailDownloadDllEvent(dllName, "downloads are not available in this build");
    isDownloadFinish = true;
    isSuccess = false;
    downloadCount = 100000;
}

void HotUpdateManager::NetDownloadDllTimeOut(const std::string& dllName) {
    SendTimeOutDownloadDllEvent(dllName);
    downloadCount = 100000;
    isDownloadFinish = true;
    isSuccess = false;
    haveTimeOutDll.insert(dllName);
}

void HotUpdateManager::BackUpDownlodDll(std::shared_ptr<DllVersion> dllInfo, const std::string& dllKey) {
    (void)dllKey;
    SendFailDownloadDllEvent(dllInfo->dllName, "downloads are not available in this build");
}

void HotUpdateManager::OnDownloadBackUpDllFinish(DllVersion& dllInfo, const std::string& dllKey) {
    auto file = Internal("/downloadBackUpDll/" + dllInfo.dllName + "/unzip/" + dllInfo.GetPackagedFileName());
    auto bytes = ModuleFiles::ReadBytes(file);
    if (!bytes) return;  // nothing arrived: silent, like a mismatch
    auto row = configTable ? configTable->GetDataObject(dllKey) : nullptr;
    auto sha = GetSHA(*bytes);
    if (!row || sha != row->GetValue("SHA")) return;
    if (ModuleFiles::WriteAtomic(ModuleFiles::InternalFile(dllInfo.GetFullFileBackUpName()), *bytes) &&
        ModuleFiles::WriteAtomic(ModuleFiles::InternalFile(dllInfo.GetLocalSaveBackUpKey()),
                                 std::to_string(dllInfo.dllVersion) + "|" + sha)) {
        platform::Log::Info("HotUpdate 保存NextUse成功:" + dllInfo.dllName);
    }
}

}  // namespace TOLVANE::HotUpdate
