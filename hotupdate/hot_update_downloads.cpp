// Configuration and module downloads of the start-up chain: the download
// jobs given to the download manager, the count-downs' expiry, and the flags
// the chain's routines wait on. Main thread.

#include <filesystem>
#include <system_error>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_manager.h"
#include "hotupdate/local_downloader.h"
#include "hotupdate/module_files.h"
#include "net/download_file_mac.h"
#include "net/download_manager.h"
#include "net/download_unit.h"
#include "platform/engine/log.h"

namespace TOLVANE::HotUpdate {
namespace {

using QXGameFramework::Download::DownloadManager;
using QXGameFramework::Download::DownloadUnit;
using QXGameFramework::Download::DownloadUnitPtr;

std::string Internal(const std::string& relative) {
    return HotUpdateManager::GetInternalPath() + relative;
}

std::string TextOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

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

std::string RefusedAddressMessage(const std::string& url, const char* what = "configuration") {
    return std::string("HotUpdate: ") + what +
           " address refused (plain HTTP only on loopback or with allowPlainHttpCdn): " + url;
}

// A module archive is fetched under the configuration's address rule too;
// a refused address is logged and sends the failure event, and nothing is
// asked of it. True when it was refused.
bool RefuseModuleAddress(const std::string& url, const std::string& dllName) {
    if (HotUpdateInfo::IsAllowedConfigAddress(url)) return false;
    auto message = RefusedAddressMessage(url, "module");
    platform::Log::Error(message);
    HotUpdateManager::SendFailDownloadDllEvent(dllName, message);
    return true;
}

}  // namespace

platform::Routine HotUpdateManager::DownLoadConfig() {
    co_yield nullptr;
    ++curDownloadConfigCount;
    auto url = GetConfigUrl();
    SendEvent("kvt_download_hu_config");
    if (HotUpdateInfo::ConfigDownloadMode == 1) {
        NormalModeDownloadConfig();
    } else if (HotUpdateInfo::isLocalDebug && !HotUpdateInfo::IsAllowedConfigAddress(url)) {
        platform::Log::Error(RefusedAddressMessage(url));
        OnDownloadConfigFailed();
    } else if (HotUpdateInfo::isLocalDebug) {
        LocalDownloader::CreateDownload(
            url, [this](const Bytes& data) { TakeConfiguration(*this, TextOf(data)); },
            [this](const std::string&) { OnDownloadConfigFailed(); },
            QXGameFramework::Download::DownloadFileMac::Settings().maxConfigBytes);
    }
}

void HotUpdateManager::NormalModeDownloadConfig() {
    if (auto l = launcher.get()) l->StartTimimgForDownloadConfig();
    isOutTimeForConfig = false;
    auto unit = std::make_shared<DownloadUnit>();
    unit->name = "NormalDownloadConfig";
    unit->downUrl = GetNormalDownloadConfigUrl();
    if (!HotUpdateInfo::IsAllowedConfigAddress(unit->downUrl)) {
        // Fails as a download error would, before anything is sent.
        if (auto l = launcher.get()) l->StopTimingForDownloadConfig();
        auto message = RefusedAddressMessage(unit->downUrl);
        platform::Log::Error(message);
        OnDownloadConfigFailed();
        SendEvent("kvt_download_hu_config_fail", {"Response"}, {message});
        return;
    }
    unit->savePath = Internal("/downloadConfig/config.csv");
    unit->redirectCheck = HotUpdateInfo::AddressRule();
    // A configuration larger than the download subsystem's setting fails as
    // a download error.
    unit->maxBytes = QXGameFramework::Download::DownloadFileMac::Settings().maxConfigBytes;
    unit->errorFunc = [this](const DownloadUnitPtr&, const std::string& msg) {
        if (isOutTimeForConfig) return;
        if (auto l = launcher.get()) l->StopTimingForDownloadConfig();
        OnDownloadConfigFailed();
        SendEvent("kvt_download_hu_config_fail", {"Response"}, {msg});
    };
    unit->completeFunc = [this](const DownloadUnitPtr& u) {
        if (isOutTimeForConfig) return;
        if (auto l = launcher.get()) l->StopTimingForDownloadConfig();
        auto bytes = ModuleFiles::ReadStored(u->savePath);
        if (!bytes) {
            OnDownloadConfigFailed();
            return;
        }
        TakeConfiguration(*this, TextOf(*bytes));
    };
    platform::Log::Info("downurl:" + unit->downUrl);
    auto& manager = *DownloadManager::GetInstance();
    manager.RemoveAllList(unit->name);
    manager.DownloadRoutineHandlerFileDirect(unit, true);
}

void HotUpdateManager::TestDownloadConfig() {
    auto unit = std::make_shared<DownloadUnit>();
    unit->name = "NormalDownloadConfig";
    unit->downUrl = GetNormalDownloadConfigUrl();
    unit->savePath = Internal("/downloadConfig/config.csv");
    unit->redirectCheck = HotUpdateInfo::AddressRule();
    unit->errorFunc = [](const DownloadUnitPtr&, const std::string&) {};
    unit->completeFunc = [](const DownloadUnitPtr&) {};
    auto& manager = *DownloadManager::GetInstance();
    manager.RemoveAllList(unit->name);
    manager.DownloadRoutineHandlerFileDirect(unit, true);
}

void HotUpdateManager::NormalModeDownloadOutTime() {
    platform::Log::Info("HotUpdate NormalModeDownloadOutTime");
    isOutTimeForConfig = true;
    OnDownloadConfigFailed();
}

void HotUpdateManager::NetDownloadDll(const std::string& downloadURL, const std::string& dllName) {
    isDownloadFinish = false;
    isSuccess = false;
    if (RefuseModuleAddress(downloadURL, dllName)) {
        // An attempt that failed as a download error would.
        isDownloadFinish = true;
        ++downloadCount;
        return;
    }
    auto unit = std::make_shared<DownloadUnit>();
    unit->name = dllName;
    unit->downUrl = downloadURL;
    unit->redirectCheck = HotUpdateInfo::AddressRule();
    unit->savePath = Internal("/downloadDll/" + dllName + "/zip/dllName.zip");
    unit->isUnzip = true;
    unit->unzipPath = Internal("/downloadDll/" + dllName + "/unzip");
    unit->isDeleAfterUnzip = true;
    unit->progressFunc = [this, dllName](const DownloadUnitPtr&, long long cur, long long all) {
        if (haveTimeOutDll.count(dllName)) return;
        RefreshDllProgress(CalculateProgress(cur, all), dllName);
    };
    unit->errorFunc = [this, dllName](const DownloadUnitPtr&, const std::string& msg) {
        if (haveTimeOutDll.count(dllName)) return;
        SendFailDownloadDllEvent(dllName, msg);
        if (auto l = launcher.get()) l->StopTimingForDownloadDll();
        isDownloadFinish = true;
        isSuccess = false;
        ++downloadCount;
    };
    unit->completeFunc = [this, dllName, downloadURL](const DownloadUnitPtr&) {
        if (haveTimeOutDll.count(dllName)) return;
        SendSuccessDownloadDllEvent(dllName, downloadURL);
        if (auto l = launcher.get()) l->StopTimingForDownloadDll();
        isDownloadFinish = true;
        isSuccess = true;
        ++downloadCount;
    };
    if (auto l = launcher.get()) l->StartTimimgForDownloadDll(dllName);
    SendStartDownloadDllEvent(dllName, downloadURL);
    auto& manager = *DownloadManager::GetInstance();
    manager.RemoveAllList(unit->name);
    manager.DownloadRoutineHandlerFile(unit, true);
}

void HotUpdateManager::NetDownloadDllTimeOut(const std::string& dllName) {
    SendTimeOutDownloadDllEvent(dllName);
    downloadCount = 100000;
    isDownloadFinish = true;
    isSuccess = false;
    haveTimeOutDll.insert(dllName);
}

void HotUpdateManager::BackUpDownlodDll(std::shared_ptr<DllVersion> dllInfo,
                                        const std::string& dllKey) {
    auto row = configTable ? configTable->GetDataObject(dllKey) : nullptr;
    if (!row) return;
    const std::string url = row->GetValue("Url");
    const std::string& name = dllInfo->dllName;
    if (RefuseModuleAddress(url, name)) return;
    auto unit = std::make_shared<DownloadUnit>();
    unit->name = "BackUp" + name;
    unit->downUrl = url;
    unit->redirectCheck = HotUpdateInfo::AddressRule();
    if (HotUpdateInfo::isLocalDebug) {
        unit->savePath =
            Internal("/downloadBackUpDll/" + name + "/unzip/" + dllInfo->GetPackagedFileName());
    } else {
        unit->savePath = Internal("/downloadBackUpDll/" + name + "/zip/dllName.zip");
        unit->isUnzip = true;
        unit->unzipPath = Internal("/downloadBackUpDll/" + name + "/unzip");
        unit->isDeleAfterUnzip = true;
    }
    unit->errorFunc = [name](const DownloadUnitPtr&, const std::string& msg) {
        SendFailDownloadDllEvent(name, msg);
    };
    unit->completeFunc = [this, dllInfo, dllKey, name, url](const DownloadUnitPtr&) {
        SendSuccessDownloadDllEvent(name, url);
        OnDownloadBackUpDllFinish(*dllInfo, dllKey);
    };
    SendStartDownloadDllEvent(name, url);
    auto& manager = *DownloadManager::GetInstance();
    manager.RemoveAllList(unit->name);
    manager.DownloadRoutineHandlerFile(unit, true);
}

void HotUpdateManager::OnDownloadBackUpDllFinish(DllVersion& dllInfo, const std::string& dllKey) {
    const auto unzip = Internal("/downloadBackUpDll/" + dllInfo.dllName + "/unzip");
    auto row = configTable ? configTable->GetDataObject(dllKey) : nullptr;
    const std::string expected = row ? row->GetValue("SHA") : std::string();
    // Hashed while it is copied as the backup, block by block: however large
    // the module, it is never held in memory here.
    ModuleFiles::PendingWrite backup(ModuleFiles::InternalFile(dllInfo.GetFullFileBackUpName()));
    auto sha = ModuleFiles::CopyDigested(unzip + "/" + dllInfo.GetPackagedFileName(), backup);
    // A full disk leaves an earlier backup and its record as they were.
    if (sha && row && *sha == expected &&
        ModuleFiles::StoreWithRecord(backup,
                                     ModuleFiles::InternalFile(dllInfo.GetLocalSaveBackUpKey()),
                                     std::to_string(dllInfo.dllVersion) + "|" + *sha)) {
        platform::Log::Info("HotUpdate 保存NextUse成功:" + dllInfo.dllName);
        return;
    }
    // Nothing arrived, a mismatch (silent) or no room to store it: the
    // unzipped copy goes too, so that a dead or failed update holds no disk
    // space and the next start can download it again.
    std::error_code ec;
    std::filesystem::remove_all(unzip, ec);
}

}  // namespace TOLVANE::HotUpdate
