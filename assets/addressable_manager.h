#pragma once
// AddressableManager: keeps the addressable content up to date. It checks
// for new content catalogs and applies them (the keys they bring become the
// keys to check), measures how much of its list of keys is still to be
// downloaded, downloads the dependencies of the keys that need it one after
// the other, and reports the keys that were needed and those that failed.
// It also offers a size query and a download for any list of keys, with a
// callback per key. When its component starts it runs CheckUpdate once; the
// catalog step of CheckUpdate is off (ifUpdateCatalog is false and nothing
// sets it), so the game runs CheckForCatalogUpdates itself when it wants one.
//
// The failed list holds the keys whose last download failed: a key leaves it
// once a later download of it succeeds, and is listed once however often it
// fails. Each preload run counts its bytes and keys from zero.
//
// Every platform handle is released by this class once used. Catalog lines
// go to the engine log; the preload's lines go through QXGFHelper::DebugLog
// with the tag "AddressableManager" (written only while the log flag is on).
//
// Threading: main thread only; a component singleton whose routines run on
// its own component. The callbacks of CheckAssets and UpdateAssets arrive on
// the main thread as the platform's operations complete, also after the
// manager is gone.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mono_singleton.h"
#include "platform/addressables/async_operation_handle.h"
#include "platform/engine/routine.h"

namespace QXGameFrameworkHelper::AssetHelper {

class AddressableManager : public QXGameFramework::Core::MonoSingleton<AddressableManager> {
  public:
    using KeyList = std::vector<std::string>;

    // Called by nothing in the system; kept for the game.
    std::function<void(bool)> InitCallback;
    // The needed keys of the run and the failed keys.
    std::function<void(const KeyList& needDownLoadKeyList, const KeyList& failDownLoadKeyList)>
        FinishCallback;

    // The tag of the lines written through QXGFHelper::DebugLog.
    static constexpr std::string_view tag = "AddressableManager";

    // CheckForCatalogUpdates when ifUpdateCatalog is set, then CheckPreload.
    platform::Routine CheckUpdate();
    // Applies the changed catalogs and refills the keys to check from them.
    platform::Routine CheckForCatalogUpdates();
    // Measures and downloads the keys to check, then calls FinishCallback.
    platform::Routine CheckPreload();

    // Appends keys to the keys to check (duplicates stay).
    void AddCheckAssetKeys(const KeyList& name);
    // One size query per key at once; each calls callBack(key, size), with
    // size 0 when its query failed. Completions come in any order.
    static void CheckAssets(const KeyList& keys,
                            std::function<void(const std::string&, std::int64_t)> callBack);
    // One dependency download per key at once; each calls callBack(key, ok).
    static void UpdateAssets(const KeyList& keys,
                             std::function<void(const std::string&, bool)> callBack);

    // The manager's state, read by the game's progress screen and by tests.
    const KeyList& DownLoadKeyList() const { return downLoadKeyList; }
    const KeyList& NeedDownLoadKeyList() const { return needDownLoadKeyList; }
    const KeyList& FailDownLoadKeyList() const { return failDownLoadKeyList; }
    const std::vector<std::int64_t>& DownLoadSizeList() const { return downLoadSizeList; }
    std::int64_t DownLoadTotalSize() const { return downLoadTotalSize; }
    float CurDownLoadSize() const { return curDownLoadSize; }
    int DownLoadCompleteCount() const { return downLoadCompleteCount; }
    bool IsDownLoading() const { return isDownLoading; }

  protected:
    void Start() override;
    // The progress line, every frame a key's download runs.
    void Update() override;
    // Gives back the handle of a download cut short.
    void OnDestroyed() override;

  private:
    platform::AsyncOperationHandle<bool> downloadDependencies;
    KeyList downLoadKeyList;
    KeyList needDownLoadKeyList;
    KeyList failDownLoadKeyList;
    int downLoadIndex = 0;
    int downLoadCompleteCount = 0;
    std::vector<std::int64_t> downLoadSizeList;
    std::int64_t downLoadTotalSize = 0;
    float curDownLoadSize = 0;
    bool isDownLoading = false;
    bool ifUpdateCatalog = false;
    bool ifResetDownLoadKeyList = false;
};

}  // namespace QXGameFrameworkHelper::AssetHelper
