#pragma once
// ResDownloadManager: keeps the device's copy of the remote resource
// configuration current and downloads single resources of it. The
// configuration is a tree of AES-enciphered CSV tables on the content-delivery
// endpoint: the group table (GroupConfig) names resource groups with weights
// and the address of each group's total table; the total table (TotalConfig)
// lists the sub-tables (resource tables); each resource table lists files.
//
// Configuration (the chain the game starts with StartDownloadGroupConfig):
// the group table is fetched with its MD5 from the storage service's header
// and accepted when it is newer than the cached one; the player is put into a
// group once (by weight, kept in the Extra store under "PlayerResGroup");
// that group's total table is fetched and accepted when newer; every
// sub-table whose version differs from the total table's row is queued and
// fetched one at a time; CanDownloadAsset turns true when all are current.
// A new table that cannot be read keeps the old one and fails the step
// through its error callback. Every path a downloaded row names stays under
// rootPath and every address it names is http or https; other rows are
// skipped with a log. The base address and every address a row names follow
// the hot update's CDN rule (HTTPS; plain HTTP on a loopback host or while
// allowPlainHttpCdn is on): a refused one ends its step through the step's
// error callback before anything is fetched, and a redirect to an address
// the rule refuses fails the download as a network error.
//
// Without an internal storage folder (creation could not get one) the
// manager refuses every operation with an error line and writes nothing.
//
// Resources: each resource table C has the folders "Use_"+C (in use) and
// "Update_"+C (downloaded, waiting); each resource's state and version is a
// record "state_version" in the Extra store under C + "_" + name, so that
// downloads survive restarts and files are only swapped when the game says.
// One resource downloads at a time.
//
// Threading: main thread only (the per-frame hook and the download manager's
// callbacks); no locks.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/csv_table.h"
#include "core/mono_singleton.h"
#include "net/download_unit.h"
#include "resupdate/asset_state.h"
#include "resupdate/download_asset_callback.h"
#include "resupdate/res_update_settings.h"

namespace QXGameFrameworkHelper::Download {

class ResDownloadManager : public QXGameFramework::Core::MonoSingleton<ResDownloadManager> {
  public:
    using CSVTable = QXGameFramework::CSV::CSVTable;
    using CSVTablePtr = std::shared_ptr<CSVTable>;
    using DownloadUnit = QXGameFramework::Download::DownloadUnit;
    using DownloadUnitPtr = QXGameFramework::Download::DownloadUnitPtr;
    using DownloadErrorCallBack = QXGameFramework::Download::DownloadErrorCallBack;
    using DownloadProgressCallBack = QXGameFramework::Download::DownloadProgressCallBack;
    using DownloadCompleteCallBack = QXGameFramework::Download::DownloadCompleteCallBack;

    static constexpr const char* DIR_GROUP_TOTAL_BACKUP = "GroupConfigBackups";
    static constexpr const char* DIR_LOCAL_RES_CONFIG = "LocalResConfig";
    static constexpr const char* RemoteTempDir = "RemoteTempDir";
    static constexpr const char* GroupConfigName = "GroupConfig";
    static constexpr const char* TotalConfigName = "TotalConfig";
    static constexpr const char* EXCSV = ".csv";
    static constexpr const char* PLAYER_GROUP_KEY = "PlayerResGroup";
    static constexpr const char* TAG = "ResDownloadManager";
    // The group table's path below the content-delivery base address.
    static constexpr const char* GroupConfigPath =
        "/prod/config/android/ResDownloadManager/GroupConfig.csv";

    // States of a resource record (followed by the version).
    static constexpr const char* VALUE_RES_VERSION_NONE = "none_";
    static constexpr const char* VALUE_RES_VERSION_DOWNLOADING = "downloading_";
    static constexpr const char* VALUE_RES_VERSION_UPDATE = "update_";
    static constexpr const char* VALUE_RES_VERSION_USE = "use_";

    // A resource download waiting its turn, with the table it belongs to.
    struct QueuedAsset {
        std::string dirName;
        DownloadUnitPtr unit;
    };

    std::string rootPath;
    bool configIsDownloading = false;
    bool assetIsDownloading = false;
    std::deque<DownloadUnitPtr> configQueue;
    std::deque<QueuedAsset> assetQueue;
    // Pending resource requests by (table, resource name).
    std::map<std::pair<std::string, std::string>, DownloadAssetCallback> assetCallbackDic;
    std::string GroupConfigUrl;
    // Table name to table; a value may be none (a file that did not load).
    std::map<std::string, CSVTablePtr> ResCsvTable;
    static bool CanDownloadAsset;
    // File name to its full path in use.
    std::map<std::string, std::string> AssetUrlDic;

    std::function<void()> ConfigDownloadOverCallback;
    DownloadErrorCallBack GroupErrorCallback;
    DownloadCompleteCallBack GroupSucCallback;
    DownloadErrorCallBack TotalErrorCallback;
    DownloadCompleteCallBack TotalSucCallback;
    DownloadErrorCallBack ChildErrorCallback;
    DownloadCompleteCallBack ChildSucCallback;

    // The settings the next created manager uses (its Init reads them).
    static ResUpdateSettings Settings();
    static void SetSettings(ResUpdateSettings settings);
    // Applies "cdnBaseUrl" and "maxTableBytes" of a settings object; values
    // of the wrong type are logged by name and ignored.
    static void ApplySettings(const nlohmann::json& settings);

    // The group draw's random source: given n > 0, a number in [0, n).
    void SetRandomSource(std::function<long long(long long)> source) {
        randomSource_ = std::move(source);
    }

    // Creation hook: the group address, the SDK tool, rootPath and the two
    // configuration folders.
    void Init() override;

    // Loads every cached table of rootPath/dirName into ResCsvTable.
    void ReadLocalBackupsConfig(const std::string& dirName);
    void ReadLocalResConfig(const std::string& dirName);
    // rootPath/name.csv deciphered and parsed (the full path is the table's
    // name); none when it is missing, too large, cannot be deciphered or parsed.
    static CSVTablePtr LoadCSV(const std::string& name, const std::string& rootPath);

    // Starts the chain; does nothing while a group or total job is in flight.
    void StartDownloadGroupConfig();
    // True when every row of the total table has its table at its version;
    // sets CanDownloadAsset and, when true, calls ConfigDownloadOverCallback.
    bool CheckAllSubTableIsNew();
    // Moves tempDir/fileName.csv over targetDir/fileName.csv in one rename
    // and loads it into ResCsvTable; nothing happens when it is missing.
    void SaveBigVersionConfig(const std::string& tempDir, const std::string& targetDir,
                              const std::string& fileName);
    // Draws the player's group from "A^70#B^30" and stores it.
    void SetPlayerResGroup(const std::string& groupValue);

    // Resources.
    void CreateTwinDir(const std::string& dirName);
    std::optional<std::map<std::string, AssetState>> GetAssetState(const std::string& configName);
    void DownloadAsset(const std::string& configName, const std::string& resName,
                       DownloadErrorCallBack errorF, DownloadProgressCallBack progressF,
                       DownloadCompleteCallBack completeF, bool isForce);
    void ReplaceUseAsset(const std::string& dirName);
    std::map<std::string, std::string> GetLocalAssetUrl(const std::string& dirName, bool isPrefix);

  protected:
    // The two queues: one sub-table and one resource at a time.
    void Update() override;

  private:
    void ReadLocalConfig(const std::string& dirName);
    void OnGroupComplete(const DownloadUnitPtr& unit);
    void OnGroupError(const DownloadUnitPtr& unit, const std::string& msg);
    void OnTotalComplete(const DownloadUnitPtr& unit);
    void OnTotalError(const DownloadUnitPtr& unit, const std::string& msg);
    // Submits the player's group's total job; the reason when it cannot.
    std::optional<std::string> StartDownloadTotalConfig();
    void StartDownloadOtherConfig();
    void OnChildComplete(const DownloadUnitPtr& unit);
    void OnChildError(const DownloadUnitPtr& unit, const std::string& msg);
    void PumpConfigQueue();
    void PumpAssetQueue();

    void OnAssetComplete(const std::string& dirName, const DownloadUnitPtr& unit);
    void OnAssetError(const std::string& dirName, const DownloadUnitPtr& unit,
                      const std::string& msg);
    void OnAssetProgress(const std::string& dirName, const DownloadUnitPtr& unit, long long cur,
                         long long all);
    std::optional<std::string> GetNameBySaveFileName(const std::string& table,
                                                     const std::string& saveFileName);

    // Points a configuration job's callbacks at this manager (while it lives).
    void Bind(DownloadUnit& unit, void (ResDownloadManager::*complete)(const DownloadUnitPtr&),
              void (ResDownloadManager::*error)(const DownloadUnitPtr&, const std::string&));
    // A fresh download of a top table from RemoteTempDir; none (and the file
    // removed) when it cannot be read.
    CSVTablePtr LoadDownloaded(const char* name);
    // Submits a routine job after clearing its name; false when refused.
    bool Submit(const DownloadUnitPtr& unit, bool direct);
    long long DrawBelow(long long n);
    // The loaded table of that name, or none (never adds an entry).
    CSVTablePtr Table(const std::string& name) const;
    // False, with an error line naming the operation, when there is no
    // storage folder to work in.
    bool Usable(const char* operation) const;
    // The reason (already logged) when the CDN rule refuses this address.
    static std::optional<std::string> RefusedAddress(const std::string& url);

    std::filesystem::path Root() const { return std::filesystem::path(rootPath); }

    ResUpdateSettings settings_;
    std::function<long long(long long)> randomSource_;
    bool chainInFlight_ = false;
};

}  // namespace QXGameFrameworkHelper::Download
