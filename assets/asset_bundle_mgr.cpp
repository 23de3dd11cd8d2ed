/*
 * Maps a group name to the MultiABMgr that holds its archives and routes loads, lookups and
 * disposal through that map. Init starts the manifest load; both public pack loads go through one
 * coroutine, which waits for the manifest, finds or makes the group and then lets the group load
 * the archive. Resources can be fetched once their group has loaded the archive, and disposing a
 * group removes its entry, so a later pack load makes a new one.
 */
#include "assets/asset_bundle_mgr.h"

#include "assets/ab_manifest_loader.h"
#include "platform/engine/log.h"

namespace QXGameFramework::AssetHelper {

namespace {
const std::string kType = "QXGameFramework.AssetHelper.AssetBundleMgr";

void Error(const std::string& text) {
    platform::Log::Error(kType + text);
}
}  // namespace

void AssetBundleMgr::Init() {
    StartCoroutine(ABManifestLoader::GetInstance()->LoadMainifestFileLocal());
}

platform::Routine AssetBundleMgr::LoadAssetBundlePack(std::string fileName, std::string abCellName,
                                                      DelegateLoadComplete loadAllCompleteHandle) {
    return PackLoad(std::move(fileName), std::move(abCellName), std::move(loadAllCompleteHandle),
                    false);
}

platform::Routine AssetBundleMgr::LoadAssetBundlePackEx(
    std::string fileName, std::string abCellName, DelegateLoadComplete loadAllCompleteHandle) {
    return PackLoad(std::move(fileName), std::move(abCellName), std::move(loadAllCompleteHandle),
                    true);
}

// The texts and the callback are taken by value because the coroutine goes on after its caller has
// returned; references could dangle across a wait.
platform::Routine AssetBundleMgr::PackLoad(std::string fileName, std::string abCellName,
                                           DelegateLoadComplete callback, bool perArchive) {
    // The routine may run on another component: it ends if the manager goes.
    auto self = SelfRef<AssetBundleMgr>();
    // Group battle with cell ui.ab gives battle/ui.ab, the full name that the lookups below build
    // in the same way.
    std::string abName = fileName + "/" + abCellName;
    if (fileName.empty()) {
        Error("/LoadAssetBundlePack()/fileName Or abName is null ,请检查！");
        co_yield nullptr;
        if (!self) co_return;
    }
    while (!ABManifestLoader::GetInstance()->IsLoadFinish()) {
        if (ABManifestLoader::GetInstance()->IsLoadFailed()) {
            // The manifest will never come: end instead of waiting for the rest of the run.
            Error("/LoadAssetBundlePack()/_ManifestObj is null ,请先确保加载Manifest清单文件！");
            co_return;
        }
        co_yield nullptr;
        if (!self) co_return;
    }
    _ManifestObj = ABManifestLoader::GetInstance()->GetABManifest();
    if (!_ManifestObj) {
        Error("/LoadAssetBundlePack()/_ManifestObj is null ,请先确保加载Manifest清单文件！");
        co_yield nullptr;
        if (!self) co_return;
    }
    // The index operator inserts an empty slot for a new name, which is filled at once. The group
    // callback is used only when the group is made here; an existing group keeps the one it has.
    auto& group = _MultiABMgrByFile[fileName];
    if (!group) {
        group = perArchive ? std::make_shared<MultiABMgr>(fileName, abName)
                           : std::make_shared<MultiABMgr>(fileName, abName, callback);
    }
    // This copy keeps the group alive while its load waits. The reference above points into the
    // map and would dangle if DisposeAllAssets erased the entry meanwhile.
    auto running = group;
    if (perArchive)
        co_yield running->LoadAssetBundle(abName, std::move(callback));
    else
        co_yield running->LoadAssetBundle(abName);
}

platform::AssetPtr AssetBundleMgr::LoadResource(const std::string& fileName,
                                                const std::string& abCellName,
                                                const std::string& assetName, bool isCache,
                                                platform::AssetTypeTest test) {
    std::string abName = fileName + "/" + abCellName;
    // An existing group's answer is final, even null. Only when no group has this name are the
    // other groups searched, and a miss there logs two errors, one from GetSingleABLoader and one
    // here.
    if (auto it = _MultiABMgrByFile.find(fileName); it != _MultiABMgrByFile.end())
        return it->second->LoadResource(abName, assetName, isCache, test);
    auto loader = GetSingleABLoader(fileName, abCellName);
    if (loader) return loader->LoadResource(assetName, isCache, test);
    Error("/LoadResource，无法加载（AB包中）资源,请检查！fileName=" + fileName);
    return nullptr;
}

std::shared_ptr<SingleABLoader> AssetBundleMgr::GetSingleABLoader(const std::string& fileName,
                                                                  const std::string& abCellName) {
    std::string abName = fileName + "/" + abCellName;
    // Groups are asked in name order and the first one with a loader for the full name wins.
    for (const auto& [name, group] : _MultiABMgrByFile)
        if (auto loader = group->GetSingleABLoaderFromMultiABMgr(abName)) return loader;
    Error("GetSingleABLoader == null, 请检查！" + abName);
    return nullptr;
}

void AssetBundleMgr::DisposeAllAssets(const std::string& fileName, bool unloadAllLoadedObjects) {
    auto it = _MultiABMgrByFile.find(fileName);
    if (it == _MultiABMgrByFile.end()) {
        Error("/DisposeAllAssets()/找不到场景名称，无法释放资源，请检查！fileName=" + fileName);
        return;
    }
    // The copy keeps the group alive through its own disposal, and its address stays distinct for
    // the comparison below.
    auto group = it->second;
    group->DisposeAllAsset(unloadAllLoadedObjects);
    // The group may have been replaced by a callback meanwhile; remove this one.
    if (auto again = _MultiABMgrByFile.find(fileName);
        again != _MultiABMgrByFile.end() && again->second == group)
        _MultiABMgrByFile.erase(again);
}

std::shared_ptr<MultiABMgr> AssetBundleMgr::GetGroup(const std::string& fileName) const {
    // A find, unlike the index operator, adds no empty slot for an unknown name.
    auto it = _MultiABMgrByFile.find(fileName);
    return it == _MultiABMgrByFile.end() ? nullptr : it->second;
}

}  // namespace QXGameFramework::AssetHelper
