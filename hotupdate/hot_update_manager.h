#pragma once
// The controller of the start-up chain: metadata for the precompiled
// assemblies, the module check (stored module, backup promotion, packaged
// fallback), the configuration stage and the module load, ending in the
// hand-over to the game's launcher component. Also the module store's digest
// and scramble, and the bootstrap's calls into the SDK (storage folder,
// device id, analytics events). One instance for the process, created on
// first use. Main thread: every stage runs in routines on the launcher.

#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hotupdate/dll_version.h"
#include "hotupdate/hot_csv_table.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

class HotUpdateLauncher;
namespace platform {
class Assembly;
class JavaClass;
}  // namespace platform

namespace TOLVANE::HotUpdate {

class HotUpdateManager {
  public:
    static HotUpdateManager& Instance();
    // Forgets the instance (tests start each chain afresh).
    static void DestroyInstance();

    platform::Ref<HotUpdateLauncher> launcher;
    std::vector<std::shared_ptr<DllVersion>> hotUpdateDlls;
    int curDownloadConfigCount = 0;
    std::shared_ptr<HotCSVTable> configTable;
    bool isOutTimeForConfig = false;
    bool isDownloadFinish = false;
    bool isSuccess = false;
    int downloadCount = 0;
    std::set<std::string> haveTimeOutDll;
    std::shared_ptr<platform::JavaClass> androidClass;

    // Begins the chain; a second call while a chain runs is ignored.
    void Init(platform::Ref<HotUpdateLauncher> launcher);
    bool IsChainStarted() const { return chainStarted_; }

    // The stages, in order.
    void StartLoadMetadataForAOT();
    platform::Routine LoadMetadataForAOTAssemblies();
    void OnCompleteLoadAotMetadata();
    platform::Routine CheckUseDll();
    void OnCompleteCheckDll();
    platform::Routine DownLoadConfig();
    void OnDownloadConfigSuccess();
    void OnDownloadConfigFailed();
    platform::Routine ParseConfig();
    platform::Routine LoadDll();

    // The loaded assembly of a module, or null.
    std::shared_ptr<platform::Assembly> GetAssembly(std::string_view dllName) const;

    static std::vector<std::shared_ptr<DllVersion>> GetUpdateDllsInfo();
    static std::vector<std::string> GetAotMetaDataDllsInfo();
    // The packaged read-only data folder followed by "/".
    static std::string GetStreammingAssetPath();

    // Configuration and module downloads.
    void NormalModeDownloadConfig();
    void NormalModeDownloadOutTime();
    void TestDownloadConfig();
    void NetDownloadDll(const std::string& downloadURL, const std::string& dllName);
    void NetDownloadDllTimeOut(const std::string& dllName);
    void BackUpDownlodDll(std::shared_ptr<DllVersion> dllInfo, const std::string& dllKey);
    static std::string GetNormalDownloadConfigUrl();
    static std::string GetConfigUrl();
    // Percentage of curSize in allSize, rounded half away from zero; 0 when allSize is 0.
    static int CalculateProgress(long long curSize, long long allSize);
    static void RefreshDllProgress(int progress, const std::string& dllName);

    // Module store.
    platform::Routine loadLoaclDll(std::shared_ptr<DllVersion> dll);
    bool OnDllFileDownloadFinish(DllVersion& dll, const Bytes& data, int downloadCount,
                                 const std::string& SHAFromConfig);
    // The same for a module still in its file (the unzipped download): it is
    // hashed while it is copied as the module in use, and read into memory
    // only once its digest matched. A missing file counts as a mismatch.
    bool OnDllFileDownloadFinish(DllVersion& dll, const std::filesystem::path& file,
                                 int downloadCount, const std::string& SHAFromConfig);
    void OnDownloadBackUpDllFinish(DllVersion& dllInfo, const std::string& dllKey);
    // SHA-512 as 128 lowercase hexadecimal characters.
    static std::string GetSHA(std::span<const std::uint8_t> inputBytes);
    // The scramble (its own inverse). With isNeedCopy the result is a new
    // array and data is unchanged; otherwise data itself is changed and
    // returned.
    static BytesPtr Encrypt(const BytesPtr& data, bool isNeedCopy);

    // The SDK class, through the bootstrap's own handle: null off Android.
    static std::shared_ptr<platform::JavaClass> getAndroidJavaClass();
    static std::string GetInternalPath();
    static std::string getDeviceID();

    // Analytics events.
    static void SendEvent(const std::string& eventStr);
    static void SendEvent(const std::string& eventStr, const std::vector<std::string>& keyProperty,
                          const std::vector<std::string>& valueProperty);
    static void SendStartDownloadDllEvent(const std::string& dllName, const std::string& url);
    static void SendSuccessDownloadDllEvent(const std::string& dllName, const std::string& url);
    static void SendFailDownloadDllEvent(const std::string& dllName, const std::string& failInfo);
    static void SendTimeOutDownloadDllEvent(const std::string& dllName);
    static void TGAEvent(const std::string& eventName, const std::string& eventProperties);
    static void AmazonKDSEvent(const std::string& eventName, const std::string& eventProperties);

    // Debug entry points of the download callbacks; they write nothing.
    void DebugLog(const std::string& tag, const std::string& str) {
        (void)tag;
        (void)str;
    }
    void QXDebugLog(const std::string& content) { (void)content; }

  private:
    void StartOnLauncher(platform::Routine routine);
    bool chainStarted_ = false;
};

}  // namespace TOLVANE::HotUpdate
