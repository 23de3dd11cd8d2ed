#include "hotupdate/hot_update_manager.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/extensions.h"
#include "hotupdate/hot_string_to_json.h"
#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_test.h"
#include "hotupdate/local_downloader.h"
#include "hotupdate/module_files.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/http/web_request.h"
#include "platform/java/java_bridge.h"
#include "platform/java/java_class.h"
#include "platform/java/java_vm.h"
#include "platform/java/null_reference_error.h"
#include "platform/modules/assembly.h"
#include "platform/modules/assembly_registry.h"
#include "platform/modules/metadata_loader.h"
#include "platform/modules/module_loader.h"

namespace TOLVANE::HotUpdate {
namespace {

constexpr const char* kSdkClass = "com.zarp.sdk.base.QXSDK";

std::unique_ptr<HotUpdateManager>& Holder() {
    static std::unique_ptr<HotUpdateManager> instance;
    return instance;
}

std::shared_ptr<platform::Assembly> LoadImage(const DllVersion& dll) {
    static const Bytes none;
    const Bytes& image = dll.dllBytes ? *dll.dllBytes : none;
    return platform::ModuleLoader::LoadFromBytes(image);
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

HotUpdateManager& HotUpdateManager::Instance() {
    auto& h = Holder();
    if (!h) h = std::make_unique<HotUpdateManager>();
    return *h;
}

void HotUpdateManager::DestroyInstance() {
    Holder().reset();
}

void HotUpdateManager::StartOnLauncher(platform::Routine routine) {
    if (auto l = launcher.get()) {
        l->StartCoroutine(std::move(routine));
    } else {
        platform::Log::Error(
            "HotUpdate: the launcher is gone; a stage of the start-up chain cannot run");
    }
}

// ---- The chain ---------------------------------------------------------------

void HotUpdateManager::Init(platform::Ref<HotUpdateLauncher> l) {
    if (chainStarted_) {
        platform::Log::Warning("HotUpdate: the start-up chain is already running");
        return;
    }
    chainStarted_ = true;
    // The build carries the GameHotUpdate stub among the process's assemblies.
    HotUpdateTest::RegisterAssembly();
    launcher = l;
    HotUpdateCallBack::hotUpdateLauncher = l;
    HotUpdateCallBack::AddDllProgressCallBack();
    StartLoadMetadataForAOT();
}

void HotUpdateManager::StartLoadMetadataForAOT() {
    if (HotUpdateInfo::isRemoveHotupdate) {
        OnCompleteLoadAotMetadata();
        return;
    }
    StartOnLauncher(LoadMetadataForAOTAssemblies());
}

platform::Routine HotUpdateManager::LoadMetadataForAOTAssemblies() {
    co_yield nullptr;
    for (const auto& name : GetAotMetaDataDllsInfo()) {
        auto request = platform::WebRequest::Get(GetStreammingAssetPath() + name + ".bytes");
        request->Send();
        co_yield request;
        // A missing image gives empty bytes; the loader's answer is not needed.
        platform::MetadataLoader::Load(AsBytes(request->Data()), platform::MetadataMode::SuperSet);
    }
    OnCompleteLoadAotMetadata();
}

void HotUpdateManager::OnCompleteLoadAotMetadata() {
    HotUpdateCallBack::OnCompleteAotMetadataPreLoad();
    hotUpdateDlls = GetUpdateDllsInfo();
    if (HotUpdateInfo::isRemoveHotupdate) {
        OnCompleteCheckDll();
        return;
    }
    StartOnLauncher(CheckUseDll());
}

platform::Routine HotUpdateManager::CheckUseDll() {
    co_yield nullptr;
    for (auto dll : hotUpdateDlls) {
        dll->TransformBackUpDll();
        auto recordFile = ModuleFiles::InternalFile(dll->GetLocalSaveKey());
        auto moduleFile = ModuleFiles::InternalFile(dll->GetFullFileName());
        // A record or module that cannot be read (missing, a directory, no
        // permission) is invalid like a bad one: cleared, packaged module.
        auto record = ModuleFiles::ParseRecord(ModuleFiles::ReadRecord(recordFile).value_or(""));
        std::optional<ModuleFiles::DigestedBytes> stored;
        if (record && record->version == dll->dllVersion)
            stored = ModuleFiles::ReadStoredDigested(moduleFile);
        if (stored && !stored->bytes.empty() && stored->sha == record->digest) {
            dll->dllBytes = Encrypt(std::make_shared<Bytes>(std::move(stored->bytes)), false);
            dll->useSHA = record->digest;
            dll->chooseState = 1;
            co_yield nullptr;
        } else {
            dll->chooseState = 0;
            ModuleFiles::Delete(recordFile);
            ModuleFiles::Delete(moduleFile);
            co_yield loadLoaclDll(dll);
            co_yield nullptr;
        }
    }
    OnCompleteCheckDll();
}

void HotUpdateManager::OnCompleteCheckDll() {
    HotUpdateCallBack::OnCompleteCheckDll();
    if (HotUpdateInfo::isRemoveHotupdate) {
        StartOnLauncher(LoadDll());
        return;
    }
    curDownloadConfigCount = 0;
    StartOnLauncher(DownLoadConfig());
    if (HotUpdateInfo::isSkipDownload) {
        platform::Log::Info("HotUpdate:Skip Donwload Config 下次启动生效");
        StartOnLauncher(LoadDll());
    }
}

void HotUpdateManager::OnDownloadConfigSuccess() {
    SendEvent("kvt_download_hu_config_success");
    HotUpdateCallBack::OnDownloadConfigSuccess();
    StartOnLauncher(ParseConfig());
}

void HotUpdateManager::OnDownloadConfigFailed() {
    HotUpdateCallBack::OnDownloadConfigFailed();
    if (!HotUpdateInfo::isSkipDownload) StartOnLauncher(LoadDll());
}

platform::Routine HotUpdateManager::ParseConfig() {
    co_yield nullptr;
    downloadCount = 0;
    for (auto dll : hotUpdateDlls) {
        downloadCount = 0;
        if (!configTable) break;
        const std::string& name = dll->dllName;
        std::string key = name + "_" + std::to_string(dll->dllVersion);
        if (HotUpdateInfo::CheckWhiteList() && configTable->ContainsKey(key + "_QXWL"))
            key += "_QXWL";
        if (!configTable->ContainsKey(key)) continue;
        auto row = configTable->GetDataObject(key);
        int percent = 0;
        int nextUse = 0;
        if (!QXGameFramework::Core::Extensions::IntTryParse(row->GetValue("Percent"), percent) ||
            !QXGameFramework::Core::Extensions::IntTryParse(row->GetValue("NextUse"), nextUse)) {
            // The row cannot be judged; the module chosen at start stays.
            platform::Log::Error("HotUpdate: configuration row " + key +
                                 " needs integer Percent and NextUse; skipped");
            continue;
        }
        // Both gates are evaluated, so the draw is stored even when the
        // country gate refuses.
        bool countryOk = HotUpdateInfo::CheckCountry(row->GetValue("Country"));
        bool percentOk = HotUpdateInfo::CheckPercent(name, dll->dllVersion, percent);
        if (!countryOk || !percentOk) continue;

        const std::string sha = row->GetValue("SHA");
        if (nextUse == 1 || HotUpdateInfo::isSkipDownload) {
            if (sha != dll->useSHA) BackUpDownlodDll(dll, key);
            continue;
        }
        if (sha == dll->useSHA) continue;

        const std::string url = row->GetValue("Url");
        if (!HotUpdateInfo::isLocalDebug) {
            auto unzipped = ModuleFiles::InternalFile("downloadDll/" + name + "/unzip/" +
                                                      dll->GetPackagedFileName());
            while (true) {
                NetDownloadDll(url, name);
                while (!isDownloadFinish) co_yield nullptr;
                bool finished;
                if (isSuccess) {
                    finished = OnDllFileDownloadFinish(*dll, unzipped, downloadCount, sha);
                } else {
                    finished = downloadCount > 2;
                }
                if (finished) break;
            }
            if (dll->useSHA != sha) {
                // Every attempt failed its digest: the unzipped copy is dead.
                std::error_code ec;
                std::filesystem::remove_all(unzipped.parent_path(), ec);
            }
        } else {
            auto done = std::make_shared<bool>(false);
            LocalDownloader::CreateDownload(
                url,
                [this, dll, sha, done](const Bytes& data) {
                    RefreshDllProgress(100, dll->dllName);
                    OnDllFileDownloadFinish(*dll, data, 999, sha);
                    *done = true;
                },
                [done](const std::string&) { *done = true; });
            while (!*done) co_yield nullptr;
        }
    }
    if (!HotUpdateInfo::isSkipDownload) co_yield LoadDll();
}

platform::Routine HotUpdateManager::LoadDll() {
    co_yield nullptr;
    if (HotUpdateInfo::isRemoveHotupdate) {
        HotUpdateCallBack::OnLoadDllFinish();
        co_return;
    }
    for (auto dll : hotUpdateDlls) {
        std::string error;
        try {
            dll->assembly = LoadImage(*dll);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) continue;
        SendEvent("kvt_load_dll_error", {"file", "error"}, {dll->dllName, error});
        co_yield loadLoaclDll(dll);
        try {
            dll->assembly = LoadImage(*dll);
        } catch (const std::exception& e) {
            // The packaged module fails too: no hand-over this start.
            HotUpdateCallBack::ChainFailed("HotUpdate: the packaged module " + dll->dllName +
                                           " cannot be loaded: " + e.what());
            co_return;
        }
    }
    HotUpdateCallBack::OnLoadDllFinish();
}

std::shared_ptr<platform::Assembly> HotUpdateManager::GetAssembly(std::string_view dllName) const {
    if (HotUpdateInfo::isRemoveHotupdate) return platform::AssemblyRegistry::Find(dllName);
    for (auto& dll : hotUpdateDlls)
        if (dll->dllName == dllName) return dll->assembly;
    return nullptr;
}

std::vector<std::shared_ptr<DllVersion>> HotUpdateManager::GetUpdateDllsInfo() {
    return {std::make_shared<DllVersion>("GameMain", 25, "")};
}

std::vector<std::string> HotUpdateManager::GetAotMetaDataDllsInfo() {
    return HotUpdateInfo::aotMetadataAssemblies;
}

std::string HotUpdateManager::GetStreammingAssetPath() {
    auto p = platform::Player::CurrentOrNull();
    return (p ? p->app().packagedDataPath.string() : std::string()) + "/";
}

int HotUpdateManager::CalculateProgress(long long curSize, long long allSize) {
    if (allSize == 0) return 0;
    return static_cast<int>(
        std::round(static_cast<double>(curSize) / static_cast<double>(allSize) * 100.0));
}

void HotUpdateManager::RefreshDllProgress(int progress, const std::string& dllName) {
    if (HotUpdateCallBack::dllProgressCallBack)
        HotUpdateCallBack::dllProgressCallBack(progress, dllName);
    if (HotUpdateCallBack::dllProgressObserver)
        HotUpdateCallBack::dllProgressObserver(progress, dllName);
}

std::string HotUpdateManager::GetNormalDownloadConfigUrl() {
    if (HotUpdateInfo::isLocalDebug) return HotUpdateInfo::LocalConfigUrl;
    return HotUpdateInfo::CdnBaseUrl + "/prod" + "/hotfix/" + HotUpdateInfo::ConfigUrl;
}

std::string HotUpdateManager::GetConfigUrl() {
    return HotUpdateInfo::isLocalDebug ? HotUpdateInfo::LocalConfigUrl : HotUpdateInfo::ConfigUrl;
}

// ---- Module store ----------------------------------------------------------------

platform::Routine HotUpdateManager::loadLoaclDll(std::shared_ptr<DllVersion> dll) {
    co_yield nullptr;
    auto request = platform::WebRequest::Get(GetStreammingAssetPath() + dll->GetPackagedFileName());
    request->Send();
    co_yield request;
    auto bytes = AsBytes(request->Data());
    dll->useSHA = GetSHA(bytes);
    dll->dllBytes = Encrypt(std::make_shared<Bytes>(bytes.begin(), bytes.end()), false);
}

bool HotUpdateManager::OnDllFileDownloadFinish(DllVersion& dll, const Bytes& data, int count,
                                               const std::string& SHAFromConfig) {
    auto sha = GetSHA(data);
    if (sha != SHAFromConfig) return count > 2;
    auto scrambled = std::make_shared<Bytes>(data);
    dll.dllBytes = Encrypt(scrambled, false);
    dll.useSHA = sha;
    // Stored with its record, or not at all: the module is used this start
    // either way.
    ModuleFiles::PendingWrite module(ModuleFiles::InternalFile(dll.GetFullFileName()));
    if (module.Append(data))
        ModuleFiles::StoreWithRecord(module, ModuleFiles::InternalFile(dll.GetLocalSaveKey()),
                                     std::to_string(dll.dllVersion) + "|" + sha);
    return true;
}

bool HotUpdateManager::OnDllFileDownloadFinish(DllVersion& dll, const std::filesystem::path& file,
                                               int count, const std::string& SHAFromConfig) {
    auto moduleFile = ModuleFiles::InternalFile(dll.GetFullFileName());
    ModuleFiles::PendingWrite module(moduleFile);
    auto sha = ModuleFiles::CopyDigested(file, module);
    if (!sha || *sha != SHAFromConfig) return count > 2;
    // Stored with its record, or not at all (a full disk leaves the module
    // in use and its record as they were).
    const bool stored =
        ModuleFiles::StoreWithRecord(module, ModuleFiles::InternalFile(dll.GetLocalSaveKey()),
                                     std::to_string(dll.dllVersion) + "|" + *sha);
    // The image to load: the stored copy, or the download itself when the
    // copy could not be stored.
    auto bytes = ModuleFiles::ReadStored(stored ? moduleFile : file);
    if (!bytes) return count > 2;
    dll.dllBytes = Encrypt(std::make_shared<Bytes>(std::move(*bytes)), false);
    dll.useSHA = *sha;
    return true;
}

std::string HotUpdateManager::GetSHA(std::span<const std::uint8_t> inputBytes) {
    ModuleFiles::Sha512 hash;
    hash.Update(inputBytes.data(), inputBytes.size());
    return hash.Hex();
}

BytesPtr HotUpdateManager::Encrypt(const BytesPtr& data, bool isNeedCopy) {
    if (!data) return data;
    auto target = isNeedCopy ? std::make_shared<Bytes>(*data) : data;
    ModuleFiles::XorWithKey(target->data(), target->size(), HotUpdateInfo::moduleKey);
    return target;
}

// ---- SDK calls ---------------------------------------------------------------------

std::shared_ptr<platform::JavaClass> HotUpdateManager::getAndroidJavaClass() {
    if (!platform::JavaBridge::IsAndroid()) return nullptr;
    platform::JavaVM::AttachCurrentThread();
    auto& m = Instance();
    if (!m.androidClass) m.androidClass = platform::JavaBridge::GetClass(kSdkClass);
    return m.androidClass;
}

std::string HotUpdateManager::GetInternalPath() {
    if (!platform::JavaBridge::IsAndroid()) {
        // Off Android the app's writable folder stands in for internal storage.
        auto p = platform::Player::CurrentOrNull();
        return p ? p->app().writableDataPath.string() : std::string(".");
    }
    return platform::Deref(getAndroidJavaClass()).CallStatic<std::string>("GInPth");
}

std::string HotUpdateManager::getDeviceID() {
    if (!platform::JavaBridge::IsAndroid()) return {};
    return platform::Deref(getAndroidJavaClass()).CallStatic<std::string>("gDID");
}

namespace {

// Event calls never fail a stage: off Android or on a Java error they are
// logged and dropped.
void CallEvent(const char* method, const std::string& eventName,
               const std::string& eventProperties) {
    try {
        platform::Deref(HotUpdateManager::getAndroidJavaClass())
            .CallStatic<void>(method, eventName, eventProperties);
    } catch (const std::exception& e) {
        platform::Log::Warning(std::string("HotUpdate: event ") + eventName +
                               " not sent: " + e.what());
    }
}

}  // namespace

void HotUpdateManager::TGAEvent(const std::string& eventName, const std::string& eventProperties) {
    CallEvent("TGE", eventName, eventProperties);
}

void HotUpdateManager::AmazonKDSEvent(const std::string& eventName,
                                      const std::string& eventProperties) {
    CallEvent("AoDE", eventName, eventProperties);
}

void HotUpdateManager::SendEvent(const std::string& eventStr) {
    TGAEvent(eventStr, "");
    AmazonKDSEvent(eventStr, "");
}

void HotUpdateManager::SendEvent(const std::string& eventStr,
                                 const std::vector<std::string>& keyProperty,
                                 const std::vector<std::string>& valueProperty) {
    auto text = HotStringToJson::ToJson(keyProperty, valueProperty, true);
    TGAEvent(eventStr, text);
    AmazonKDSEvent(eventStr, text);
}

void HotUpdateManager::SendStartDownloadDllEvent(const std::string& dllName,
                                                 const std::string& url) {
    SendEvent("kvt_dll", {"file", "fileUrl"}, {dllName, url});
}

void HotUpdateManager::SendSuccessDownloadDllEvent(const std::string& dllName,
                                                   const std::string& url) {
    SendEvent("kvt_dll_success", {"file", "fileUrl"}, {dllName, url});
}

void HotUpdateManager::SendFailDownloadDllEvent(const std::string& dllName,
                                                const std::string& failInfo) {
    SendEvent("kvt_dll_fail", {"file", "error"}, {dllName, failInfo});
}

void HotUpdateManager::SendTimeOutDownloadDllEvent(const std::string& dllName) {
    SendEvent("kvt_dll_time_out", {"file"}, {dllName});
}

}  // namespace TOLVANE::HotUpdate
